#pragma once

#include "models/json_read.h"
#include "services/server/display_info.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace chronel::testing {

// The ids the displays introduced themselves with, sorted; a display that gave none is left out.
inline std::vector<std::string> clientIdsOf(const std::vector<services::DisplayInfo> &displays) {
    std::vector<std::string> ids;
    for (const services::DisplayInfo &display : displays) {
        if (!display.clientId.empty()) {
            ids.push_back(display.clientId);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Runs the event loop until the condition holds or the time is out; the result of the condition.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

// A non-blocking TCP connection to the port on loopback from the loopback address given (as
// another machine on the network), as a bare descriptor, or -1; receiveBuffer > 0 sets the size of
// its receive buffer, so that an answer left unread soon fills it.
int connectFrom(const char *source, quint16 port, int receiveBuffer = 0);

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

// A display speaking raw frames, to send what a browser never would; it may connect from any
// loopback address, as another machine on the network would.
class RawDisplay {
public:
    static constexpr const char *handshake =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

    // Connects and completes the handshake; false when the server does not upgrade.
    bool open(quint16 port, const QHostAddress &from = QHostAddress(QStringLiteral("127.0.0.1")),
              int timeoutMs = 5000);
    // One frame of a display, masked unless told otherwise (payloads below 126 bytes).
    [[nodiscard]] static QByteArray frame(quint8 first, const QByteArray &payload, bool masked = true);
    void send(quint8 first, const QByteArray &payload, bool masked = true) {
        sendRaw(frame(first, payload, masked));
    }
    void sendRaw(const QByteArray &bytes) { _socket.write(bytes); }
    // Everything received until the server ends the connection.
    bool waitForEnd(int timeoutMs = 5000);
    bool waitForBytes(const QByteArray &bytes, int timeoutMs = 5000);
    [[nodiscard]] const QByteArray &received() const { return _received; }
    [[nodiscard]] QTcpSocket &socket() { return _socket; }

private:
    QTcpSocket _socket;
    QByteArray _received;
};

// A close frame of the server carrying the code.
QByteArray serverCloseFrame(int code);

} // namespace chronel::testing
