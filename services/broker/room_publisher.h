#pragma once

#include "models/broker/room_topics.h"
#include "models/json_read.h"
#include "models/room_state.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace chronel::services {

class MqttClient;

// What a room publishes on its broker, each under <prefix>/rooms/<room>/:
// - state (QoS 1, retained): the display protocol's whole lean state message, {"type": "state",
//   "seq": n, "data": ...}, taken again with every change, so a subscriber that joins late starts
//   where the others stand;
// - changes (QoS 0, not retained): the numbered lean changes, {"type": "changes", "seq": n, ...};
//   a subscriber that sees a gap reads state again;
// - schedule (QoS 1, retained): the running order and where the show stands against its plan, sent
//   only when it changed;
// - presence (QoS 1, retained): "online" from each connection on, "offline" when the program says
//   goodbye or, as the broker's will, when the link is lost.
// While the socket holds bytes the broker has not taken, nothing more is queued: the next change
// once it drains carries everything that moved meanwhile. Lives on the main thread.
class RoomPublisher : public QObject {
    Q_OBJECT
public:
    static constexpr const char *online = "online";
    static constexpr const char *offline = "offline";

    // The client is not owned and must outlive the publisher.
    RoomPublisher(MqttClient &client, models::RoomTopics topics, QObject *parent = nullptr);

    // A new connection: the retained topics are published whole.
    void publishWhole(const models::RoomState &state);
    void publishChange(const models::RoomState &state);
    // Before a goodbye: presence goes to "offline".
    void publishOffline();

private:
    void _publishState(std::int64_t utcNow);
    void _publishSchedule(const models::RoomState &state, bool always);
    [[nodiscard]] static models::Json _viewOf(const models::RoomState &state);

    MqttClient &_client;
    models::RoomTopics _topics;
    models::Json _heldView;
    models::Json _latestView;
    std::int64_t _latestUtcNow = 0;
    std::uint64_t _seq = 0;
    std::string _lastSchedule;
    bool _waiting = false;
};

} // namespace chronel::services
