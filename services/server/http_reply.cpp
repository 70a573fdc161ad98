/*
 * Builds HTTP answers and turns them into bytes. The static makers fill in the common kinds,
 * setHeader adds to them, and serializeReply writes the status line, the headers and the length,
 * then the body if it is held in memory.
 */
#include "services/server/http_reply.h"

namespace chronel::services {

// A match keeps its place and the spelling of its name: setting "Location" over an existing
// "location" changes the value alone. A Content-Type set here would be written in addition to the
// contentType field.
void HttpReply::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

// An absent header and one with an empty value both come back empty. The contentType field is not
// searched.
QByteArray HttpReply::header(const QByteArray &name) const {
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return entry.second;
        }
    }
    return {};
}

HttpReply HttpReply::text(int status, const QByteArray &body) {
    return {.status = status, .contentType = "text/plain; charset=utf-8", .body = body};
}

HttpReply HttpReply::html(const QByteArray &body) {
    return {.status = 200, .contentType = "text/html; charset=utf-8", .body = body};
}

HttpReply HttpReply::redirect(const QByteArray &location) {
    return {.status = 301, .headers = {{"location", location}}};
}

namespace {

// A status without a case here goes out as "Unknown"; clients act on the number.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 421:
        return "Misdirected Request";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

} // namespace

// For text(404, "no") this gives the 404 status line, the Content-Type, "Content-Length: 2", a
// blank line and "no". The 256 is room reserved for the head, not a limit on it.
QByteArray serializeReply(const HttpReply &reply, bool withBody) {
    QByteArray bytes;
    bytes.reserve(256 + (withBody ? reply.body.size() : 0));
    bytes += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty()) {
        bytes += "Content-Type: " + reply.contentType + "\r\n";
    }
    for (const auto &[name, value] : reply.headers) {
        bytes += name + ": " + value + "\r\n";
    }
    if (reply.status < 200) {
        return bytes + "\r\n";
    }
    // Taken from the reply whatever withBody says, so that HEAD announces the same length as GET.
    const qint64 length = reply.fileBody ? reply.fileBody->size : reply.body.size();
    bytes += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    if (withBody && !reply.fileBody) {
        bytes += reply.body;
    }
    return bytes;
}

} // namespace chronel::services
