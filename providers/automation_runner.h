#pragma once

#include "models/automation/osc_feed.h"
#include "models/automation/show_events.h"
#include "models/room_state.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace chronel::services {
class AutomationSender;
} // namespace chronel::services

namespace chronel::providers {

class Container;

// Cues the venue: follows the show, and at each of its moments (models/automation/show_events.h)
// sends the actions of the rules that wait for it, once. Moments that come with time alone (orange,
// red, zero, overtime) are looked for on their very instant by a precise single shot. Also sends
// the OSC state feed to its receivers on every change of it and once a second. Sending never waits
// (services/automation/automation_sender.h). Lives on the main thread; main creates it at start-up.
class AutomationRunner : public QObject {
    Q_OBJECT
public:
    explicit AutomationRunner(Container &container, QObject *parent = nullptr);
    ~AutomationRunner() override;

    [[nodiscard]] services::AutomationSender &sender() { return *_sender; }
    [[nodiscard]] const services::AutomationSender &sender() const { return *_sender; }

signals:
    // Each moment seen, after its actions were handed to the sender.
    void fired(chronel::models::AutomationTrigger trigger);

private:
    void _follow(const models::RoomStatePtr &state);
    void _look();
    void _fire(const models::RoomState &state, std::int64_t nowMs, models::AutomationTrigger trigger);
    void _sendFeed(const models::RoomState &state, std::int64_t nowMs, bool always);

    Container &_container;
    std::unique_ptr<services::AutomationSender> _sender;
    models::RoomStatePtr _state;
    models::ShowMoment _moment;
    QTimer _nextBand;
    QTimer _nextFeed;
    std::vector<models::FeedMessage> _lastFeed;
};

} // namespace chronel::providers
