#include "services/server/http_request.h"

#include <algorithm>
#include <string_view>

namespace chronel::services {

namespace {

// RFC 9110 token characters, for methods and header names.
bool isTokenChar(char c) {
    static constexpr std::string_view others = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.find(c) != std::string_view::npos;
}

bool isToken(const QByteArray &text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

} // namespace

QByteArray HttpRequest::value(const QByteArray &name) const {
    QByteArray joined;
    for (const auto &[key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            joined += (joined.isEmpty() ? QByteArray() : QByteArrayLiteral(", ")) + text;
        }
    }
    return joined;
}

bool HttpRequest::hasToken(const QByteArray &name, const QByteArray &token) const {
    const QList<QByteArray> values = value(name).split(',');
    return std::any_of(values.begin(), values.end(), [&](const QByteArray &item) {
        return item.trimmed().compare(token, Qt::CaseInsensitive) == 0;
    });
}

bool HttpRequest::keepAlive() const {
    if (hasToken("connection", "close")) {
        return false;
    }
    return minorVersion >= 1 || hasToken("connection", "keep-alive");
}

bool HttpRequest::asksWebSocketUpgrade() const {
    return hasToken("upgrade", "websocket") && hasToken("connection", "upgrade");
}

qsizetype requestHeadEnd(const QByteArray &bytes, qsizetype searchFrom) {
    // A bare line feed ends a line too, as most servers accept.
    for (qsizetype i = bytes.indexOf('\n', std::max<qsizetype>(0, searchFrom)); i >= 0;
         i = bytes.indexOf('\n', i + 1)) {
        const qsizetype next = i + 1;
        if (next < bytes.size() && bytes.at(next) == '\n') {
            return next + 1;
        }
        if (next + 1 < bytes.size() && bytes.at(next) == '\r' && bytes.at(next + 1) == '\n') {
            return next + 2;
        }
    }
    return -1;
}

std::optional<HttpRequest> parseRequestHead(const QByteArray &head) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty()) {
        return std::nullopt;
    }
    HttpRequest request;
    if (parts[2] == "HTTP/1.1") {
        request.minorVersion = 1;
    } else if (parts[2] == "HTTP/1.0") {
        request.minorVersion = 0;
    } else {
        return std::nullopt;
    }
    request.method = parts[0];
    request.target = parts[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no space before the colon (RFC 9112 asks to refuse both).
        if (colon <= 0 || !isToken(line.left(colon))) {
            return std::nullopt;
        }
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    request.hasTransferEncoding = !request.value("transfer-encoding").isEmpty();
    const QByteArray length = request.value("content-length");
    if (!length.isEmpty()) {
        bool ok = false;
        request.contentLength = length.toLongLong(&ok);
        if (!ok || request.contentLength < 0 ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
    }
    request.url = QUrl::fromEncoded(request.target);
    if (!request.url.isValid()) {
        return std::nullopt;
    }
    return request;
}

} // namespace chronel::services
