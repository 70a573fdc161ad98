/*
 * Ties the room's state and commands to an MQTT broker. A change of the settings runs _follow,
 * which drops the current link and, when the settings are usable, builds a publisher and opens the
 * client. Each connection publishes the whole state, and later state changes go out through the
 * same publisher. Commands come the other way: _onMessage checks the shape, the token and the
 * command in that order before dispatching, and refusals end in _refuse. The publisher exists only
 * from _follow to the next _close, so the slots that use it test it first.
 */
#include "providers/broker_link_provider.h"

#include "models/broker/broker_address.h"
#include "models/broker/room_topics.h"
#include "models/commands/command_table.h"
#include "models/remote/remote_command.h"
#include "providers/broker_settings.h"
#include "providers/container.h"
#include "providers/remote_refusal_log.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/broker/mqtt_client.h"
#include "services/broker/room_publisher.h"
#include "services/log.h"
#include "services/remote/remote_token_store.h"
#include "services/remote/secrets.h"

#include <QSysInfo>

namespace chronel::providers {

namespace {

// Recorded with each refusal, to tell this transport's entries from the others in the shared log.
const QString transport = QStringLiteral("MQTT");

} // namespace

BrokerLink::BrokerLink(Container &container, QObject *parent)
    : QObject(parent), _container(container), _client(std::make_unique<services::MqttClient>()) {
    connect(&container.brokerSettingsProvider(), &BrokerSettings::changed, this, &BrokerLink::_follow);
    connect(_client.get(), &services::MqttClient::connected, this, &BrokerLink::_onConnected);
    // The reason stays in _lastError until the next connection or the next _follow clears it, so
    // statusJson can still show it between tries.
    connect(_client.get(), &services::MqttClient::disconnected, this, [this](const QString &reason) {
        _lastError = reason;
        logLine(lcBroker(), QStringLiteral("Broker: ❌ %1 (%2), nouvel essai bientôt").arg(broker(), reason));
        emit statusChanged();
    });
    connect(_client.get(), &services::MqttClient::messageReceived, this, &BrokerLink::_onMessage);
    connect(&container.roomStateProvider(), &RoomStateNotifier::stateChanged, this,
            [this](const models::RoomStatePtr &state) {
                // Without a usable broker there is no publisher, and the change is simply dropped:
                // publishWhole sends the current state once a link is made.
                if (_publisher && state) {
                    _publisher->publishChange(*state);
                }
            });
    // Comes last, so that the slots above are in place before the client opens. It also starts the
    // first link, since the settings were loaded without emitting changed().
    _follow();
}

BrokerLink::~BrokerLink() {
    _close();
}

bool BrokerLink::isConnected() const {
    return _client->isConnected();
}

QString BrokerLink::broker() const {
    // Tests isOpen, not isConnected: the url is also given while the client is still trying, which
    // the log lines and the status need.
    return _client->isOpen() ? _container.brokerSettingsProvider().values().url : QString();
}

std::uint64_t BrokerLink::messagesOut() const {
    return _client->messagesOut();
}

// The url here comes straight from the settings, so it shows even when no link is open, unlike
// broker(). Of the password only its presence is told, and last_error is null rather than an empty
// text when there is none.
models::Json BrokerLink::statusJson() const {
    const BrokerSettings &settings = _container.brokerSettingsProvider();
    const BrokerSettings::Values &values = settings.values();
    models::Json status = models::Json::object();
    status["connected"] = isConnected();
    status["url"] = values.url.toStdString();
    status["room"] = values.room.toStdString();
    status["prefix"] = values.prefix.toStdString();
    status["user"] = values.user.toStdString();
    status["password_set"] = settings.hasPassword();
    status["ca_file"] = values.caFile.toStdString();
    status["last_error"] =
        _lastError.isEmpty() ? models::Json(nullptr) : models::Json(_lastError.toStdString());
    status["messages_out"] = messagesOut();
    return status;
}

std::optional<std::string> BrokerLink::change(const models::Json &changes) {
    if (!changes.is_object()) {
        return "expected a JSON object";
    }
    BrokerSettings &settings = _container.brokerSettingsProvider();
    // Starts from a copy of the current values, so fields left out keep theirs: {"room": "hall-2"}
    // changes the room alone. Nothing is stored while the loop runs, so a bad field such as
    // {"url": 5} returns "url: expected a text" with the settings untouched.
    BrokerSettings::Values values = settings.values();
    std::optional<QString> password;
    for (const auto &[key, value] : changes.items()) {
        if (!value.is_string()) {
            return key + ": expected a text";
        }
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        if (key == "url") {
            values.url = text;
        } else if (key == "room") {
            values.room = text;
        } else if (key == "prefix") {
            values.prefix = text;
        } else if (key == "user") {
            values.user = text;
        } else if (key == "ca_file") {
            values.caFile = text;
        } else if (key == "password") {
            // Taken from the raw value, not from the trimmed text: spaces at either end may belong
            // to a password. The optional tells a password left out (kept) from an empty one
            // (removed).
            password = QString::fromStdString(value.get<std::string>());
        } else {
            return key + ": unknown field";
        }
    }
    // Checked before the password is written, so values that do not hold leave the password alone
    // too.
    if (const auto problem = BrokerSettings::problemWith(values)) {
        return problem->toStdString();
    }
    // The password first: the settings' change reconnects with it.
    if (password) {
        if (const auto error = settings.setPassword(*password)) {
            return "password: " + error->toStdString();
        }
    }
    if (const auto error = settings.setValues(values)) {
        return error->toStdString();
    }
    return std::nullopt;
}

bool BrokerLink::publish(const QByteArray &topic, const QByteArray &payload) {
    return _client->publish(topic, payload, 0, false);
}

void BrokerLink::_close() {
    // The offline message needs both the publisher and a live connection, so it goes out before
    // either is taken down.
    if (_publisher && _client->isConnected()) {
        // A goodbye sends no will: the room says it is gone itself.
        _publisher->publishOffline();
    }
    // From here until _follow builds another publisher, state changes find none and send nothing.
    _publisher.reset();
    _client->close();
}

void BrokerLink::_follow() {
    // Closes before the new settings are looked at, so that emptying the url is enough to cut the
    // link, and the offline message still goes out through the old publisher, on the old room's
    // topics.
    _close();
    _lastError.clear();
    const BrokerSettings &settings = _container.brokerSettingsProvider();
    const BrokerSettings::Values &values = settings.values();
    const auto address = models::parseBrokerUrl(values.url.toStdString());
    // Both tests count: isComplete only asks that the url and the room are not empty, while the
    // parsed address proves the url can be used. Returning here leaves the client closed.
    if (!settings.isComplete() || !address) {
        emit statusChanged();
        return;
    }
    const models::RoomTopics topics =
        models::roomTopics(values.prefix.toStdString(), values.room.toStdString());
    _commandsTopic = QByteArray::fromStdString(topics.commands);
    _publisher = std::make_unique<services::RoomPublisher>(*_client, topics);
    // The will is what the broker publishes for the room if the link drops without a proper
    // goodbye. With a keep-alive of 10 seconds, an MQTT broker gives up on a silent client after
    // one and a half times that, 15 seconds, and then sends it.
    services::MqttClient::Options options{
        .host = QString::fromStdString(address->host),
        .port = address->port,
        .tls = address->tls,
        .caFile = values.caFile,
        .user = values.user,
        .password = settings.password(),
        // Unique per link, so two programs set to the same room by mistake do not knock each other off.
        .clientId = QStringLiteral("chronel-%1-%2").arg(values.room, services::newSecret().left(8)).toUtf8(),
        .keepAliveSeconds = keepAliveSeconds,
        .will = services::MqttClient::Will{.topic = QByteArray::fromStdString(topics.presence),
                                           .payload = services::RoomPublisher::offline}};
    // QoS 1 asks for each command to be delivered at least once. The subscription is handed to the
    // client before open, so it is known by the time the connection is made.
    _client->subscribe(_commandsTopic, 1);
    logLine(lcBroker(), QStringLiteral("Broker: salle « %1 » publiée sur %2").arg(values.room, values.url));
    _client->open(options);
    emit statusChanged();
}

void BrokerLink::_onConnected() {
    _lastError.clear();
    logLine(lcBroker(), QStringLiteral("Broker: ✅ connecté à %1").arg(broker()));
    if (_publisher) {
        // Sent at each connection, reconnections included, so that what the broker holds does not
        // depend on the changes made while the link was down.
        _publisher->publishWhole(*_container.roomStateProvider().state());
    }
    emit statusChanged();
}

void BrokerLink::_onMessage(const QByteArray &topic, const QByteArray &payload) {
    // Messages on another topic are ignored without being listed as refusals.
    if (topic != _commandsTopic) {
        return;
    }
    models::Json message;
    // The payload is parsed by its bounds, as it need not end with a zero. An empty payload is
    // invalid JSON and is refused like the rest.
    try {
        message = models::Json::parse(payload.constData(), payload.constData() + payload.size());
    } catch (const models::Json::exception &) {
        _refuse(QStringLiteral("invalid JSON"));
        return;
    }
    if (!message.is_object()) {
        _refuse(QStringLiteral("expected a JSON object"));
        return;
    }
    const auto token = message.find("token");
    if (token == message.end() || !token->is_string()) {
        _refuse(QStringLiteral("token: missing"));
        return;
    }
    // Checked before the command is looked at, so a message with a wrong token never reaches the
    // parser or the dispatcher. If its command is missing as well, the refusal recorded is the
    // token's.
    if (!_container.remoteTokenProvider().matches(QString::fromStdString(token->get<std::string>()))) {
        _refuse(QStringLiteral("token: wrong"));
        return;
    }
    const auto name = message.find("command");
    if (name == message.end() || !name->is_string()) {
        _refuse(QStringLiteral("command: missing"));
        return;
    }
    // The parser gets the arguments alone, without the token: {"command": "x", "token": "t", "n":
    // 5} becomes {"n": 5}.
    models::Json arguments = models::Json::object();
    for (const auto &[key, value] : message.items()) {
        if (key != "command" && key != "token") {
            arguments[key] = value;
        }
    }
    const auto parsed = models::parseRemoteCommand(name->get<std::string>(), arguments);
    if (const auto *error = std::get_if<models::RemoteCommandError>(&parsed)) {
        _refuse(QString::fromStdString(error->message));
        return;
    }
    const models::RemoteCommand &command = std::get<models::RemoteCommand>(parsed);
    const CommandResult result = _container.showCommandDispatcherProvider().dispatch(command);
    const QString commandName = QString::fromUtf8(models::commandName(command.kind));
    // A well-formed command can still be turned down by the dispatcher; its reason is then
    // recorded like the refusals found here.
    if (!result.applied()) {
        _refuse(QString::fromStdString(result.reason));
        return;
    }
    logLine(lcBroker(), QStringLiteral("MQTT: %1 de %2").arg(commandName, broker()));
}

// Nothing is sent back to the broker: the log and the refusal list are the only trace a refused
// command leaves.
void BrokerLink::_refuse(const QString &reason) {
    logLine(lcBroker(), QStringLiteral("MQTT: commande refusée (%1)").arg(reason));
    _container.remoteRefusalLogProvider().record(transport, broker(), reason);
}

} // namespace chronel::providers
