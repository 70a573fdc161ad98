#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// A real mosquitto of the test's own: its own configuration in a temporary folder, free ports, an
// MQTT listener on 127.0.0.1 and, when asked, a WebSocket listener (which binds every address
// whatever the configuration says: tests that open one run in a network namespace of their own).
// No persistence: a restart forgets the retained messages, as a broker replaced would.
class TestBroker {
public:
    explicit TestBroker(bool webSockets = false);
    ~TestBroker();

    // Starts it and waits until it takes connections; false when it never did.
    bool start();
    // SIGKILL, so clients see their link drop.
    void kill();
    bool restart();

    [[nodiscard]] quint16 port() const { return _port; }
    [[nodiscard]] quint16 webSocketPort() const { return _webSocketPort; }
    [[nodiscard]] QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(_port); }
    [[nodiscard]] QByteArray log() const { return _log; }

private:
    QTemporaryDir _dir;
    QProcess _process;
    quint16 _port = 0;
    quint16 _webSocketPort = 0;
    bool _webSockets = false;
    QByteArray _log;
};

// A message as mosquitto_sub prints it with -v: the topic, a space, the payload.
struct ReceivedMessage {
    QByteArray topic;
    QByteArray payload;
};

// Runs mosquitto_sub until it got `count` messages of the filter or `seconds` passed (blocking the
// test's own loop: for programs running in processes of their own). Retained messages count.
std::vector<ReceivedMessage> subscribeFor(quint16 port, const QString &filter, int count, int seconds);

// mosquitto_pub of one message; false when it failed.
bool publishTo(quint16 port, const QString &topic, const QByteArray &payload, bool retain = false);

// A free TCP port on 127.0.0.1 at the time of asking.
quint16 freePort();
