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

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A field value holds visible bytes, spaces, tabs and bytes of 0x80 and above; never NUL, a bare
// carriage return or another control byte.
bool isFieldValue(const QByteArray &value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
    });
}

// A request target holds no space and no control byte.
bool isTarget(const QByteArray &target) {
    return std::all_of(target.begin(), target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte != 0x7f;
    });
}

// Optional white space around a field value: spaces and tabs only.
QByteArray withoutOws(const QByteArray &value) {
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && (value[begin] == ' ' || value[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t')) {
        --end;
    }
    return value.mid(begin, end - begin);
}

ParsedHead failure(int status, const char *reason) {
    return {.error = {.status = status, .reason = reason}};
}

// Origin form (/path?query), absolute form (http://host/path) or, for OPTIONS, the asterisk.
bool isRequestTargetForm(const QByteArray &method, const QByteArray &target) {
    if (target.startsWith('/')) {
        return true;
    }
    if (target == "*") {
        return method == "OPTIONS";
    }
    const QByteArray lower = target.left(8).toLower();
    return lower.startsWith("http://") || lower.startsWith("https://");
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

ParsedHead parseRequestHead(const QByteArray &head, qsizetype maxTargetBytes) {
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.contains('\r')) {
            return failure(400, "bare carriage return");
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    // Empty lines before the request line are skipped, as RFC 9112 asks.
    qsizetype first = 0;
    while (first < lines.size() && lines[first].isEmpty()) {
        ++first;
    }
    if (first == lines.size()) {
        return failure(400, "no request line");
    }
    const QList<QByteArray> parts = lines[first].split(' ');
    if (parts.size() == 3 && parts[1].size() > maxTargetBytes) {
        return failure(414, "request target too long");
    }
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || !isTarget(parts[1]) ||
        !isRequestTargetForm(parts[0], parts[1])) {
        return failure(400, "malformed request line");
    }
    const QByteArray &version = parts[2];
    if (version.size() != 8 || !version.startsWith("HTTP/") || !isDigit(version[5]) || version[6] != '.' ||
        !isDigit(version[7])) {
        return failure(400, "malformed HTTP version");
    }
    if (version[5] != '1') {
        return failure(505, "HTTP/1.1 only");
    }
    HttpRequest request;
    // A later 1.x is read as the highest this server speaks.
    request.minorVersion = version[7] == '0' ? 0 : 1;
    request.method = parts[0];
    request.target = parts[1];

    int hosts = 0;
    int lengths = 0;
    int codingHeaders = 0;
    for (qsizetype i = first + 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.startsWith(' ') || line.startsWith('\t')) {
            return failure(400, "folded header line");
        }
        const qsizetype colon = line.indexOf(':');
        // The name is a token: a space before the colon or a control byte fails here.
        if (colon <= 0 || !isToken(line.left(colon))) {
            return failure(400, "malformed header name");
        }
        const QByteArray value = line.mid(colon + 1);
        if (!isFieldValue(value)) {
            return failure(400, "control byte in a header value");
        }
        const QByteArray name = line.left(colon);
        hosts += name.compare("host", Qt::CaseInsensitive) == 0 ? 1 : 0;
        lengths += name.compare("content-length", Qt::CaseInsensitive) == 0 ? 1 : 0;
        codingHeaders += name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ? 1 : 0;
        request.headers.append({name, withoutOws(value)});
    }
    if (hosts > 1 || (hosts == 0 && request.minorVersion >= 1)) {
        return failure(400, "one Host header expected");
    }
    if (lengths > 1) {
        return failure(400, "more than one Content-Length");
    }
    const QByteArray length = request.value("content-length");
    if (lengths == 1) {
        // Plain digits only, few enough that no sum of sizes can overflow.
        if (length.isEmpty() || length.size() > 18 || !std::all_of(length.begin(), length.end(), isDigit)) {
            return failure(400, "malformed Content-Length");
        }
        request.contentLength = length.toLongLong();
    }
    const QByteArray codings = request.value("transfer-encoding");
    if (codingHeaders > 0) {
        if (request.minorVersion == 0) {
            return failure(400, "Transfer-Encoding in HTTP/1.0");
        }
        // The coding overrides a length sent with it; the server then refuses the body anyway.
        request.contentLength = 0;
        const QList<QByteArray> list = codings.split(',');
        if (withoutOws(list.last()).compare("chunked", Qt::CaseInsensitive) != 0) {
            return failure(400, "chunked must be the last transfer coding");
        }
        if (list.size() > 1) {
            return failure(501, "transfer coding not supported");
        }
        request.hasTransferEncoding = true;
    }
    request.url = QUrl::fromEncoded(request.target);
    if (!request.url.isValid()) {
        return failure(400, "malformed request target");
    }
    return {.request = std::move(request)};
}

} // namespace chronel::services
