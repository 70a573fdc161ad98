#pragma once

#include "services/server/http_reply.h"
#include "services/server/http_request.h"

#include <QByteArray>
#include <QHostAddress>

#include <optional>

namespace chronel::services {

// A complete WebSocket handshake for this server: GET, the upgrade asked, version 13 and a key of
// 16 bytes.
[[nodiscard]] bool isWebSocketHandshake(const HttpRequest &request);

// The 101 answer that accepts the handshake of the request.
[[nodiscard]] HttpReply switchingProtocols(const HttpRequest &request);

// Where an HTTP connection goes once its route accepted a WebSocket handshake.
class WebSocketUpgrade {
public:
    // The answer that refuses one more WebSocket from the address (a cap reached), or nothing.
    [[nodiscard]] virtual std::optional<HttpReply> refusal(const QHostAddress &peer) const = 0;
    // Takes the connection's descriptor over, with the bytes that came after the request's head,
    // and answers the handshake.
    virtual void adopt(int descriptor, const QByteArray &early, const HttpRequest &request) = 0;

protected:
    ~WebSocketUpgrade() = default;
};

} // namespace chronel::services
