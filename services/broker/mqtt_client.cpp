/*
 * Drives libmosquitto from Qt's event loop. open() creates the library handle and starts resolving
 * the host; _connectTo() then starts the connection and puts notifiers on its socket, and from
 * there socket events and a one-second tick call into the library, whose callbacks report the
 * connection and its messages. A failed lookup, connection or read ends in _lost(), which arms the
 * retry timer that leads back to _resolve(). _options is set only while the client is open, and
 * delayed steps check it before going on.
 */
#include "services/broker/mqtt_client.h"

#include "services/log.h"

#include <QHostAddress>
#include <QHostInfo>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace chronel::services {

namespace {

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString libraryError(int rc) {
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

MqttClient::MqttClient(QObject *parent) : QObject(parent) {
    initLibrary();
    _housekeeping.setInterval(1000);
    connect(&_housekeeping, &QTimer::timeout, this, &MqttClient::_onHousekeeping);
    _retry.setSingleShot(true);
    connect(&_retry, &QTimer::timeout, this, &MqttClient::_resolve);
    _connectDeadline.setSingleShot(true);
    connect(&_connectDeadline, &QTimer::timeout, this,
            [this] { _lost(QStringLiteral("pas de réponse du broker")); });
}

MqttClient::~MqttClient() {
    close();
}

// The will, the credentials and the TLS settings are set before _resolve() because they take
// effect when a connection is made. The this pointer goes in as user data and comes back as self
// in the static callbacks.
void MqttClient::open(const Options &options) {
    close();
    _options = options;
    _options->keepAliveSeconds = std::max(options.keepAliveSeconds, shortestKeepAliveSeconds);
    _retryMs = firstRetryMs;
    // An empty client name is passed as null, which has the library make one up; that is allowed
    // only with the clean session asked for here.
    _mosq = mosquitto_new(options.clientId.isEmpty() ? nullptr : options.clientId.constData(), true, this);
    if (_mosq == nullptr) {
        _options.reset();
        emit disconnected(QStringLiteral("client MQTT impossible à créer"));
        return;
    }
    mosquitto_connect_callback_set(_mosq, &MqttClient::_onConnect);
    mosquitto_message_callback_set(_mosq, &MqttClient::_onMessage);
    mosquitto_int_option(_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    if (options.will) {
        mosquitto_will_set(_mosq, options.will->topic.constData(), int(options.will->payload.size()),
                           options.will->payload.constData(), 1, true);
    }
    if (!options.user.isEmpty()) {
        mosquitto_username_pw_set(_mosq, options.user.toUtf8().constData(),
                                  options.password.isEmpty() ? nullptr
                                                             : options.password.toUtf8().constData());
    }
    if (options.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (options.caFile.isEmpty()) {
            rc = mosquitto_int_option(_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            rc = mosquitto_tls_set(_mosq, options.caFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr,
                                   nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            const QString reason = QStringLiteral("TLS: %1").arg(libraryError(rc));
            // A TLS setup failure is not retried: close() clears the options first, so a slot of
            // disconnected finds the client closed.
            close();
            emit disconnected(reason);
            return;
        }
    }
    _housekeeping.start();
    _resolve();
}

// Stops the timers and the lookup before the handle goes, since they could lead to a call on it,
// and drops the notifiers before the socket closes. Emits no disconnected, and keeps the
// subscriptions for the next open().
void MqttClient::close() {
    _retry.stop();
    _connectDeadline.stop();
    _housekeeping.stop();
    if (_lookupId >= 0) {
        QHostInfo::abortHostLookup(_lookupId);
        _lookupId = -1;
    }
    _options.reset();
    if (_mosq != nullptr) {
        if (_connected) {
            // Written at once: the socket is not in a callback here.
            mosquitto_disconnect(_mosq);
        }
        _unwatchSocket();
        mosquitto_destroy(_mosq);
        _mosq = nullptr;
    }
    _connected = false;
    _wasBackedUp = false;
}

bool MqttClient::isBackedUp() const {
    return _mosq != nullptr && _connected && mosquitto_want_write(_mosq);
}

bool MqttClient::publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain) {
    if (!_connected) {
        return false;
    }
    const int rc = mosquitto_publish(_mosq, nullptr, topic.constData(), int(payload.size()),
                                     payload.constData(), qos, retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        qCDebug(lcBroker) << "publication refusée" << topic << libraryError(rc);
        return false;
    }
    ++_messagesOut;
    // The library may have written only part of the message, so the write watch is refreshed to
    // send the rest. This can emit drained before publish() returns.
    _updateWriteWatch();
    return true;
}

void MqttClient::subscribe(const QByteArray &filter, int qos) {
    _subscriptions.push_back({.filter = filter, .qos = qos});
    if (_connected) {
        mosquitto_subscribe(_mosq, nullptr, filter.constData(), qos);
        _updateWriteWatch();
    }
}

void MqttClient::_resolve() {
    if (!_options) {
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(_options->host)) {
        _connectTo(literal.toString());
        return;
    }
    _lookupId = QHostInfo::lookupHost(_options->host, this, [this](const QHostInfo &info) {
        _lookupId = -1;
        if (!_options) {
            return;
        }
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            _lost(QStringLiteral("adresse introuvable: %1").arg(_options->host));
            return;
        }
        // Through TLS the certificate is checked against the name, which the system has just
        // resolved; otherwise the library is given the address and never looks anything up.
        _connectTo(_options->tls ? _options->host : info.addresses().constFirst().toString());
    });
}

void MqttClient::_connectTo(const QString &address) {
    const int rc = mosquitto_connect_async(_mosq, address.toUtf8().constData(), _options->port,
                                           _options->keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        _lost(rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno)) : libraryError(rc));
        return;
    }
    _watchSocket();
    // Covers a connection that opens but is never answered. With a keep-alive of 10 it fires after
    // 10,000 ms unless _onConnect() stops it on success.
    _connectDeadline.start(_options->keepAliveSeconds * 1000);
}

void MqttClient::_watchSocket() {
    _unwatchSocket();
    const int fd = mosquitto_socket(_mosq);
    if (fd < 0) {
        return;
    }
    _readWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(_readWatch.get(), &QSocketNotifier::activated, this, &MqttClient::_onReadable);
    _writeWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(_writeWatch.get(), &QSocketNotifier::activated, this, &MqttClient::_onWritable);
    _updateWriteWatch();
}

void MqttClient::_unwatchSocket() {
    // May run from one of the notifiers' own signals: they go once it returns.
    for (auto *watch : {&_readWatch, &_writeWatch}) {
        if (*watch) {
            (*watch)->setEnabled(false);
            (*watch)->disconnect(this);
            (*watch).release()->deleteLater();
        }
    }
}

// The write notifier is on only while bytes are waiting, because an idle socket is nearly always
// writable and would keep waking the event loop. drained marks the change from backed up to clear;
// bytes waiting before the broker has accepted the connection do not count.
void MqttClient::_updateWriteWatch() {
    if (_mosq == nullptr) {
        return;
    }
    const bool backedUp = mosquitto_want_write(_mosq);
    if (_writeWatch) {
        _writeWatch->setEnabled(backedUp);
    }
    if (_wasBackedUp && !backedUp) {
        _wasBackedUp = false;
        emit drained();
    }
    _wasBackedUp = backedUp && _connected;
}

// _onConnect() and _onMessage() run inside the library's read, so slots connected directly to
// their signals run while the library is still using the handle.
void MqttClient::_onReadable() {
    const int rc = mosquitto_loop_read(_mosq, 16);
    if (rc != MOSQ_ERR_SUCCESS) {
        _lost(rc == MOSQ_ERR_CONN_LOST ? QStringLiteral("connexion perdue") : libraryError(rc));
        return;
    }
    _updateWriteWatch();
}

void MqttClient::_onWritable() {
    const int rc = mosquitto_loop_write(_mosq, 16);
    if (rc != MOSQ_ERR_SUCCESS) {
        _lost(libraryError(rc));
        return;
    }
    _updateWriteWatch();
}

void MqttClient::_onHousekeeping() {
    // Without _readWatch there is no socket to look after, as during a lookup or a wait for a
    // retry. _lost() removes it too, so one loss is not reported again at the next tick.
    if (_mosq == nullptr || !_readWatch) {
        return;
    }
    mosquitto_loop_misc(_mosq);
    // The keep-alive ran out: the library closed the socket.
    if (_mosq != nullptr && mosquitto_socket(_mosq) < 0) {
        _lost(_connected ? QStringLiteral("plus de réponse du broker")
                         : QStringLiteral("pas de réponse du broker"));
        return;
    }
    _updateWriteWatch();
}

// Can be reached twice for one failure, for instance through the deferred call of a refused
// connection. The second time _connected is false and the retry timer is running, so nothing is
// emitted and the delay does not grow.
void MqttClient::_lost(const QString &reason) {
    if (!_options) {
        return;
    }
    const bool wasConnected = _connected;
    _connected = false;
    _wasBackedUp = false;
    _connectDeadline.stop();
    _unwatchSocket();
    // Closes the socket, if the library has not already.
    mosquitto_disconnect(_mosq);
    if (wasConnected || !_retry.isActive()) {
        emit disconnected(reason);
    }
    _scheduleRetry();
}

void MqttClient::_scheduleRetry() {
    if (!_options || _retry.isActive()) {
        return;
    }
    _retry.start(_retryMs);
    // After 1000 ms the delays go 2000, 4000, 8000, 16,000 and then 30,000, since 32,000 is cut to
    // lastRetryMs. A successful connection or open() goes back to the start.
    _retryMs = std::min(_retryMs * 2, lastRetryMs);
}

void MqttClient::_onConnect(mosquitto *, void *self, int rc) {
    auto *client = static_cast<MqttClient *>(self);
    if (rc != 0) {
        // The broker answered and refused (a bad password, a refused client name).
        const QString reason = QString::fromUtf8(mosquitto_connack_string(rc));
        // Put off to the event loop because this runs inside the library's read, and _lost() would
        // close the socket under it. With client as context, the call is dropped if the client is
        // deleted first.
        QTimer::singleShot(0, client, [client, reason] { client->_lost(reason); });
        return;
    }
    client->_connectDeadline.stop();
    client->_connected = true;
    client->_retryMs = firstRetryMs;
    // The session is clean, so the broker remembers no subscriptions from the connection before.
    // _onReadable() refreshes the write watch once the library returns.
    for (const Subscription &subscription : client->_subscriptions) {
        mosquitto_subscribe(client->_mosq, nullptr, subscription.filter.constData(), subscription.qos);
    }
    emit client->connected();
}

void MqttClient::_onMessage(mosquitto *, void *self, const mosquitto_message *message) {
    auto *client = static_cast<MqttClient *>(self);
    // Both are copied, as the library frees the message after the callback; the length is passed
    // because a payload may hold zero bytes.
    emit client->messageReceived(
        QByteArray(message->topic),
        QByteArray(static_cast<const char *>(message->payload), message->payloadlen));
}

} // namespace chronel::services
