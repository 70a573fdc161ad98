#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QWebSocket;

namespace chronel::services {

// The open display connections, in the order they came, and the sending to them. A display that
// cannot take what is sent (its connection is gone, or its unsent data passes the cap because it
// reads too slowly or not at all) is dropped and disconnected; the others are never held back.
// Does not own the sockets. Lives on the main thread.
class WebSocketHub {
public:
    explicit WebSocketHub(qint64 maxPendingBytes);

    void addClient(QWebSocket *socket);
    // Removing an unknown socket does nothing.
    void removeClient(QWebSocket *socket);
    [[nodiscard]] bool contains(const QWebSocket *socket) const;
    [[nodiscard]] std::size_t size() const { return _sockets.size(); }

    // Sends one encoded message to every socket.
    void broadcast(const std::string &message);
    // broadcast of {"type": "state", "data": state}, the state already encoded.
    void broadcastState(std::string_view state);

    // Sends to one socket, which need not be in the hub; false when it was dropped.
    bool send(QWebSocket *socket, const QString &text);

    // UTF-8 size of the last broadcast message, for the figures of the benchmark.
    [[nodiscard]] qint64 lastBroadcastBytes() const { return _lastBroadcastBytes; }

private:
    // Sends without dropping; false when the socket must go.
    [[nodiscard]] bool _sendOne(QWebSocket *socket, const QString &text) const;
    void _drop(const std::vector<QWebSocket *> &sockets);

    qint64 _maxPendingBytes;
    std::vector<QWebSocket *> _sockets;
    qint64 _lastBroadcastBytes = 0;
};

} // namespace chronel::services
