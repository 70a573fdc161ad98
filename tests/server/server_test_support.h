#pragma once

#include "models/json_read.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <vector>

namespace chronel::testing {

// Runs the event loop until the condition holds or the time is out; the result of the condition.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

// One HTTP answer as it came over the wire.
struct RawReply {
    bool complete = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] int headerCount(const QByteArray &name) const;
};

// Sends the bytes on a fresh loopback connection and reads one answer, framed by Content-Length
// (no body for a HEAD request).
RawReply exchange(quint16 port, const QByteArray &request, bool headRequest = false);
// "<method> <target> HTTP/1.1" with a Host header and the extra header lines given.
RawReply request(quint16 port, const QByteArray &method, const QByteArray &target,
                 const QByteArray &extraHeaders = {});

// A display over a real WebSocket: records every text message it gets.
class DisplayClient : public QObject {
    Q_OBJECT
public:
    explicit DisplayClient(QObject *parent = nullptr);
    bool open(quint16 port, const QByteArray &path = "/ws");
    void send(const QString &text) { _socket.sendTextMessage(text); }
    void send(const models::Json &message);

    [[nodiscard]] QWebSocket &socket() { return _socket; }
    [[nodiscard]] bool isConnected() const { return _socket.state() == QAbstractSocket::ConnectedState; }
    [[nodiscard]] const std::vector<models::Json> &messages() const { return _messages; }
    [[nodiscard]] bool waitForMessages(std::size_t count, int timeoutMs = 5000);
    [[nodiscard]] bool waitForDisconnect(int timeoutMs = 5000);

private:
    QWebSocket _socket;
    std::vector<models::Json> _messages;
};

} // namespace chronel::testing
