/*
 * Gives the server tests their client side: plain sockets, one-shot HTTP exchanges, a WebSocket
 * display and a display sending hand-made frames. All the waiting goes through waitFor(), which
 * turns the event loop in the calling thread, so a server living in that thread can answer while
 * the test waits. Several conditions passed to it also read the socket, so bytes gather as the
 * wait goes round. Failures and timeouts come back as false, -1 or an incomplete reply.
 */
#include "server_test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chronel::testing {

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0, and it gets a last test after the final round of events. It may run many times, so
// its side effects must bear repeating.
bool waitFor(const std::function<bool()> &condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not by itself carry out deleteLater() calls made at this level, so
        // they are delivered here; otherwise such objects would outlive the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

int connectFrom(const char *source, quint16 port, int receiveBuffer) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Set before connecting, because TCP settles its window scaling while the connection opens.
    if (receiveBuffer > 0) {
        setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The local port is left at 0, so the system picks one. A failed socket() also ends here,
    // since binding descriptor -1 fails.
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        ::close(descriptor);
        return -1;
    }
    (void)::connect(descriptor, reinterpret_cast<const sockaddr *>(&remote), sizeof remote);
    // The connection may still be under way, the socket being non-blocking. The caller owns the
    // descriptor and has to close it.
    return descriptor;
}

// Gives the first match; an absent header and an empty one look alike here, and headerCount()
// tells them apart.
QByteArray RawReply::header(const QByteArray &name) const {
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return entry.second;
        }
    }
    return {};
}

int RawReply::headerCount(const QByteArray &name) const {
    int count = 0;
    for (const auto &entry : headers) {
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    }
    return count;
}

namespace {

// Parses what has arrived; complete once the head and the announced body are in.
RawReply parse(const QByteArray &data, bool headRequest) {
    // Starts afresh on all the data so far at each call; until the blank line arrives the reply
    // stays incomplete with status 0.
    RawReply reply;
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return reply;
    }
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    reply.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0) {
            reply.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
    }
    // An answer to HEAD may announce a length without sending a body, so waiting for it would
    // never end. A missing header reads as 0.
    const qsizetype length = headRequest ? 0 : reply.header("Content-Length").toLongLong();
    const QByteArray rest = data.mid(headEnd + 4);
    if (rest.size() >= length) {
        reply.body = rest.left(length);
        reply.complete = true;
    }
    return reply;
}

} // namespace

RawReply exchange(quint16 port, const QByteArray &bytes, bool headRequest) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        return {};
    }
    socket.write(bytes);
    QByteArray data;
    RawReply reply;
    // Reads before looking at the state, so that bytes arriving together with the close are still
    // parsed. The result of the wait is not needed: reply.complete tells.
    waitFor([&] {
        data += socket.readAll();
        reply = parse(data, headRequest);
        return reply.complete || socket.state() != QAbstractSocket::ConnectedState;
    });
    return reply;
}

RawReply request(quint16 port, const QByteArray &method, const QByteArray &target,
                 const QByteArray &extraHeaders) {
    // Each extra header line must bring its own "\r\n"; the last one added here ends the head.
    return exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n",
                    method == "HEAD");
}

DisplayClient::DisplayClient(QObject *parent) : QObject(parent) {
    connect(&_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { _messages.push_back(models::parseJson(text.toStdString())); });
}

bool DisplayClient::open(quint16 port, const QByteArray &path) {
    _socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(path))));
    return waitFor([this] { return isConnected(); });
}

void DisplayClient::send(const models::Json &message) {
    send(QString::fromStdString(models::dumpCompact(message)));
}

bool DisplayClient::waitForMessages(std::size_t count, int timeoutMs) {
    // Counts from the client's creation and accepts more than asked, so callers waiting for a new
    // message add to the earlier size.
    return waitFor([&] { return _messages.size() >= count; }, timeoutMs);
}

bool DisplayClient::waitForDisconnect(int timeoutMs) {
    return waitFor([this] { return _socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

bool RawDisplay::open(quint16 port, const QHostAddress &from, int timeoutMs) {
    // Binding comes first because it fixes the source address that the server will see.
    if (!_socket.bind(from)) {
        return false;
    }
    _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!waitFor([this] { return _socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs)) {
        return false;
    }
    _socket.write(handshake);
    // The handshake sends a constant key, so the right accept value is constant too. Frames that
    // arrive with the answer stay in _received.
    return waitFor(
               [this] {
                   _received += _socket.readAll();
                   return _received.contains("\r\n\r\n") ||
                          _socket.state() != QAbstractSocket::ConnectedState;
               },
               timeoutMs) &&
           _received.startsWith("HTTP/1.1 101") &&
           _received.contains("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

QByteArray RawDisplay::frame(quint8 first, const QByteArray &payload, bool masked) {
    QByteArray frame(1, static_cast<char>(first));
    // The top bit marks masking and the other seven hold the length: 5 masked bytes give 0x85.
    frame.append(static_cast<char>((masked ? 0x80 : 0) | payload.size()));
    const QByteArray mask = masked ? QByteArray("\x01\x02\x03\x04") : QByteArray();
    frame.append(mask);
    for (qsizetype i = 0; i < payload.size(); ++i) {
        // The four mask bytes repeat: 'a' (0x61) in first place becomes 0x60, and the fifth byte
        // meets 0x01 again.
        frame.append(masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i]);
    }
    return frame;
}

bool RawDisplay::waitForEnd(int timeoutMs) {
    return waitFor(
        [this] {
            _received += _socket.readAll();
            return _socket.state() == QAbstractSocket::UnconnectedState;
        },
        timeoutMs);
}

bool RawDisplay::waitForBytes(const QByteArray &bytes, int timeoutMs) {
    // Searches everything received since the connection, handshake answer included; a closed
    // connection does not cut the wait short.
    return waitFor(
        [&] {
            _received += _socket.readAll();
            return _received.contains(bytes);
        },
        timeoutMs);
}

QByteArray serverCloseFrame(int code) {
    // The code goes high byte first, unmasked: 1000 is 0x03E8, giving 88 02 03 E8.
    return QByteArray("\x88\x02", 2) + static_cast<char>(code >> 8) + static_cast<char>(code & 0xff);
}

} // namespace chronel::testing
