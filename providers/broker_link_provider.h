#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace chronel::services {
class MqttClient;
class RoomPublisher;
} // namespace chronel::services

namespace chronel::providers {

class Container;

// The room on its event network's broker: follows the broker settings (no link while no broker is
// set), publishes the show's state as it changes (services/broker/room_publisher.h) and takes the
// commands of <prefix>/rooms/<room>/commands: a JSON object {"command": "<name>", "token": "<the
// remote token>", ...arguments as in the API}, run through the one dispatcher. A command without the
// room's token, or one the dispatcher refuses, is listed with the other transports' refusals. The
// broker's own access control adds to the token; it never stands in for it. Nothing here waits for
// the broker. Lives on the main thread.
class BrokerLink : public QObject {
    Q_OBJECT
public:
    static constexpr int keepAliveSeconds = 10;

    explicit BrokerLink(Container &container, QObject *parent = nullptr);
    ~BrokerLink() override;

    [[nodiscard]] bool isConnected() const;
    // The broker linked to or tried, as set; empty without a link.
    [[nodiscard]] QString broker() const;
    [[nodiscard]] QString lastError() const { return _lastError; }
    [[nodiscard]] std::uint64_t messagesOut() const;
    // {"connected", "url", "room", "prefix", "user", "password_set", "ca_file", "last_error",
    // "messages_out"}: the settings and the status, the password never.
    [[nodiscard]] models::Json statusJson() const;

    // Takes the members given (url, room, prefix, user, password, ca_file: texts; an empty url cuts
    // the link), all or none; the refusal naming the field at fault, or none.
    [[nodiscard]] std::optional<std::string> change(const models::Json &changes);

    // A message of another feature (an automation's action) on any topic, QoS 0, not retained;
    // false while not connected.
    bool publish(const QByteArray &topic, const QByteArray &payload);

signals:
    void statusChanged();

private:
    void _follow();
    void _onConnected();
    void _onMessage(const QByteArray &topic, const QByteArray &payload);
    void _refuse(const QString &reason);
    void _close();

    Container &_container;
    std::unique_ptr<services::MqttClient> _client;
    std::unique_ptr<services::RoomPublisher> _publisher;
    QByteArray _commandsTopic;
    QString _lastError;
};

} // namespace chronel::providers
