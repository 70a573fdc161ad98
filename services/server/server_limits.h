#pragma once

#include <QtGlobal>

#include <cstddef>

namespace chronel::services {

// Bounds on what one client can make the viewer server hold. Displays and browsers are on an
// open network, so every input is capped.
struct ServerLimits {
    // Bytes of one HTTP request (head and body).
    qint64 maxRequestBytes = 64 * 1024;
    // An HTTP connection whose client neither sends nor takes anything for this long is closed
    // (upgraded connections excepted). An answer the client leaves unread does not count.
    int idleTimeoutMs = 60'000;
    // A larger incoming WebSocket message closes that connection.
    qint64 maxIncomingMessageBytes = 64 * 1024;
    // A display whose unsent data passes this is disconnected; its page reconnects by itself.
    qint64 maxPendingBytesPerDisplay = 4 * 1024 * 1024;
    // HTTP connections at once (page, status and image requests, handshakes on their way); more
    // are closed as they come.
    std::size_t maxHttpConnections = 1000;
    // Displays at once; one more is answered 503 and its page tries again later.
    std::size_t maxDisplays = 2000;
    // Body of one remote command (POST /api/v1/<command>); larger ones are answered 413 unread.
    qint64 maxCommandBodyBytes = 4 * 1024;
    // Remote commands one sender may give per second, over HTTP and WebSocket together; past that
    // they are answered 429. Far above what a person at a button panel can press.
    int maxRemoteCommandsPerSecond = 50;
};

} // namespace chronel::services
