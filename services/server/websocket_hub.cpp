#include "services/server/websocket_hub.h"

#include "services/log.h"
#include "services/server/state_json.h"

#include <QWebSocket>

#include <algorithm>

namespace chronel::services {

WebSocketHub::WebSocketHub(qint64 maxPendingBytes) : _maxPendingBytes(maxPendingBytes) {}

void WebSocketHub::addClient(QWebSocket *socket) {
    if (!contains(socket)) {
        _sockets.push_back(socket);
    }
}

void WebSocketHub::removeClient(QWebSocket *socket) {
    std::erase(_sockets, socket);
}

bool WebSocketHub::contains(const QWebSocket *socket) const {
    return std::find(_sockets.begin(), _sockets.end(), socket) != _sockets.end();
}

void WebSocketHub::broadcastState(std::string_view state) {
    broadcast(encodeStateMessage(state));
}

void WebSocketHub::broadcast(const std::string &message) {
    _lastBroadcastBytes = static_cast<qint64>(message.size());
    if (_sockets.empty()) {
        return;
    }
    const QString text = QString::fromStdString(message);
    std::vector<QWebSocket *> failed;
    for (QWebSocket *socket : _sockets) {
        if (!_sendOne(socket, text)) {
            failed.push_back(socket);
        }
    }
    // After the loop: dropping a socket disconnects it, which must not change the list under it.
    _drop(failed);
}

bool WebSocketHub::send(QWebSocket *socket, const QString &text) {
    if (_sendOne(socket, text)) {
        return true;
    }
    _drop({socket});
    return false;
}

bool WebSocketHub::_sendOne(QWebSocket *socket, const QString &text) const {
    if (socket->state() != QAbstractSocket::ConnectedState) {
        return false;
    }
    if (socket->sendTextMessage(text) <= 0 && !text.isEmpty()) {
        return false;
    }
    // Handed to the system at once rather than on the next turn of the event loop: the first
    // displays receive while the last are still being written, and what is left unsent is the
    // display's real backlog.
    socket->flush();
    return socket->bytesToWrite() <= _maxPendingBytes;
}

void WebSocketHub::_drop(const std::vector<QWebSocket *> &sockets) {
    for (QWebSocket *socket : sockets) {
        removeClient(socket);
    }
    for (QWebSocket *socket : sockets) {
        if (socket->bytesToWrite() > _maxPendingBytes) {
            logLine(QStringLiteral("⚠️ Viewer déconnecté: plus de %1 octets en attente d'envoi")
                        .arg(_maxPendingBytes));
        }
        // The owner's disconnect handling then forgets it; a display page reconnects by itself.
        socket->abort();
    }
}

} // namespace chronel::services
