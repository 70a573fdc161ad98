#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

struct mosquitto;
struct mosquitto_message;

namespace chronel::services {

// A link to an MQTT broker (MQTT 3.1.1 through libmosquitto) driven from the event loop: the
// socket's read and write notifiers and a housekeeping timer, no thread of its own. A host name is
// resolved without blocking before each attempt. A link that drops, is refused or gets no answer
// within the keep-alive tries again after 1 s, then 2, 4, ... up to 30 s, until closed; nothing of
// it ever waits for the broker. Lives on the main thread.
class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Will {
        QByteArray topic{};
        QByteArray payload{};
    };
    struct Options {
        QString host{};
        int port = 1883;
        bool tls = false;
        // A CA file for the broker's certificate; empty: the system's authorities.
        QString caFile{};
        QString user{};
        QString password{};
        QByteArray clientId{};
        // At least shortestKeepAliveSeconds.
        int keepAliveSeconds = 10;
        // Published by the broker (QoS 1, retained) when the link is lost without a goodbye.
        std::optional<Will> will{};
    };
    static constexpr int shortestKeepAliveSeconds = 5;
    static constexpr int firstRetryMs = 1000;
    static constexpr int lastRetryMs = 30'000;

    explicit MqttClient(QObject *parent = nullptr);
    ~MqttClient() override;

    // Starts linking (a link already open is closed first, its will left unsent).
    void open(const Options &options);
    // Says goodbye to the broker when linked (the will is not sent) and stops trying.
    void close();

    [[nodiscard]] bool isOpen() const { return _options.has_value(); }
    [[nodiscard]] bool isConnected() const { return _connected; }
    // The socket holds bytes the broker has not taken yet.
    [[nodiscard]] bool isBackedUp() const;
    [[nodiscard]] std::uint64_t messagesOut() const { return _messagesOut; }

    // Queued for the broker; false (nothing sent) while not connected or when the library refuses.
    bool publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain);
    // Kept and made again on every connection.
    void subscribe(const QByteArray &filter, int qos);

signals:
    void connected();
    // reason: why, in French, for the status and the log.
    void disconnected(const QString &reason);
    void messageReceived(const QByteArray &topic, const QByteArray &payload);
    // The socket took every byte it held.
    void drained();

private:
    void _resolve();
    void _connectTo(const QString &address);
    void _watchSocket();
    void _unwatchSocket();
    void _onReadable();
    void _onWritable();
    void _onHousekeeping();
    void _updateWriteWatch();
    // A failed call of the library on the socket: the link is gone.
    void _lost(const QString &reason);
    void _scheduleRetry();

    static void _onConnect(mosquitto *mosq, void *self, int rc);
    static void _onMessage(mosquitto *mosq, void *self, const mosquitto_message *message);

    mosquitto *_mosq = nullptr;
    std::optional<Options> _options;
    std::unique_ptr<QSocketNotifier> _readWatch;
    std::unique_ptr<QSocketNotifier> _writeWatch;
    QTimer _housekeeping;
    QTimer _retry;
    QTimer _connectDeadline;
    int _retryMs = firstRetryMs;
    int _lookupId = -1;
    bool _connected = false;
    bool _wasBackedUp = false;
    std::uint64_t _messagesOut = 0;
    struct Subscription {
        QByteArray filter;
        int qos = 0;
    };
    std::vector<Subscription> _subscriptions;
};

} // namespace chronel::services
