/*
 * Recognises a WebSocket opening request and builds the 101 reply that accepts it. Both steps trim
 * the key the same way, so the key checked is the key answered.
 */
#include "services/server/websocket_upgrade.h"

#include "services/server/websocket_frames.h"

namespace chronel::services {

namespace {

QByteArray clientKey(const HttpRequest &request) {
    return request.value("sec-websocket-key").trimmed();
}

} // namespace

bool isWebSocketHandshake(const HttpRequest &request) {
    return request.method == "GET" && request.asksWebSocketUpgrade() &&
           request.value("sec-websocket-version").trimmed() == "13" &&
           QByteArray::fromBase64(clientKey(request)).size() == 16;
}

// Does not check the request itself: call it only once isWebSocketHandshake() has returned true.
HttpReply switchingProtocols(const HttpRequest &request) {
    return {.status = 101,
            .headers = {{"Upgrade", "websocket"},
                        {"Connection", "Upgrade"},
                        {"Sec-WebSocket-Accept", websocket::acceptKey(clientKey(request))}}};
}

} // namespace chronel::services
