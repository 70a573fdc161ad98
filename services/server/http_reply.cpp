#include "services/server/http_reply.h"

#include <QHttpServerResponder>

namespace chronel::services {

void HttpReply::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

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

void writeReply(QHttpServerResponder &responder, const HttpReply &reply, bool withBody) {
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty()) {
        responder.writeHeader("Content-Type", reply.contentType);
    }
    for (const auto &[name, value] : reply.headers) {
        responder.writeHeader(name, value);
    }
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    // writeBody also ends the header block, so it is called even for HEAD.
    if (withBody) {
        responder.writeBody(reply.body);
    } else {
        responder.writeBody("", 0);
    }
}

} // namespace chronel::services
