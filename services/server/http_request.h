#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace chronel::services {

// One HTTP/1.x request, as the server needs it. A body comes only with Content-Length; a request
// that names a transfer coding is marked, and the server refuses it.
struct HttpRequest {
    QByteArray method{};
    QByteArray target{};
    QUrl url{};
    int minorVersion = 1;
    QList<QPair<QByteArray, QByteArray>> headers{};
    qint64 contentLength = 0;
    bool hasTransferEncoding = false;
    // Filled once the whole body has arrived.
    QByteArray body{};

    // The value of the header (names compare without case), several joined by ", ".
    [[nodiscard]] QByteArray value(const QByteArray &name) const;
    // Whether the header holds the token among its comma-separated values, without case.
    [[nodiscard]] bool hasToken(const QByteArray &name, const QByteArray &token) const;
    // Whether the connection stays open after the answer.
    [[nodiscard]] bool keepAlive() const;
    // Upgrade: websocket and Connection: upgrade, both.
    [[nodiscard]] bool asksWebSocketUpgrade() const;
};

// The head without its closing empty line; nothing when it is not an HTTP/1.0 or 1.1 request the
// server can read.
[[nodiscard]] std::optional<HttpRequest> parseRequestHead(const QByteArray &head);

// Where the head ends in the bytes (the index after its empty line), or -1 while it is incomplete.
[[nodiscard]] qsizetype requestHeadEnd(const QByteArray &bytes, qsizetype searchFrom = 0);

} // namespace chronel::services
