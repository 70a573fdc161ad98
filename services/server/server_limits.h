#pragma once

#include <QtGlobal>

namespace chronel::services {

// Bounds on what one client can make the viewer server hold. Displays and browsers are on an
// open network, so every input is capped.
struct ServerLimits {
    // Bytes a client may send on an HTTP connection before it is answered (request head and body;
    // no route takes a body).
    qint64 maxRequestBytes = 64 * 1024;
    // An HTTP connection that gets no complete request for this long is closed (upgraded
    // connections excepted).
    int idleTimeoutMs = 60'000;
    // A larger incoming WebSocket message closes that connection.
    qint64 maxIncomingMessageBytes = 64 * 1024;
    // A display whose unsent data passes this is disconnected; its page reconnects by itself.
    qint64 maxPendingBytesPerDisplay = 4 * 1024 * 1024;
};

} // namespace chronel::services
