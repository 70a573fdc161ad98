#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace chronel::services {

// One HTTP/1.x request, as the server needs it. A body comes only with Content-Length; a request
// whose body is chunked is marked, and the server refuses it (411).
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

// A head the server cannot serve: the status of the answer that ends the connection (400, 414,
// 431, 501 or 505) and a short reason for its body.
struct HeadError {
    int status = 400;
    QByteArray reason{};
};

// The request read from a head, or why it cannot be served.
struct ParsedHead {
    std::optional<HttpRequest> request{};
    HeadError error{};
};

// Reads a head (its closing empty line may be left off) by the rules of RFC 9112: one request
// line "method target HTTP/1.x" (a later 1.x is read as 1.1, another major version is 505), a
// target of at most maxTargetBytes (414), exactly one Host in HTTP/1.1 and at most one in 1.0,
// no folded lines, no space before a colon, no control bytes in names or values, one
// Content-Length of plain digits, and Transfer-Encoding only as "chunked" (which overrides a
// Content-Length sent with it) in HTTP/1.1.
[[nodiscard]] ParsedHead parseRequestHead(const QByteArray &head, qsizetype maxTargetBytes = 8 * 1024);

// Where the head ends in the bytes (the index after its empty line), or -1 while it is incomplete.
// A bare line feed ends a line too. Searching again from where the last search stopped keeps the
// cost of a head that arrives in pieces linear.
[[nodiscard]] qsizetype requestHeadEnd(const QByteArray &bytes, qsizetype searchFrom = 0);

} // namespace chronel::services
