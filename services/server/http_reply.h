#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace chronel::services {

// One HTTP answer, before it is written.
struct HttpReply {
    int status = 200;
    QByteArray contentType{}; // none when empty
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    // The connection ends once the answer is sent, whatever the request asked.
    bool closesConnection = false;

    // Sets a header, replacing one of the same name (names compare without case).
    void setHeader(const QByteArray &name, const QByteArray &value);
    [[nodiscard]] QByteArray header(const QByteArray &name) const;

    [[nodiscard]] static HttpReply text(int status, const QByteArray &body);
    [[nodiscard]] static HttpReply html(const QByteArray &body);
    [[nodiscard]] static HttpReply redirect(const QByteArray &location);
};

// The answer as it goes on the wire; without the body for HEAD, which still gets the body's
// Content-Length. An interim answer (1xx) has neither.
[[nodiscard]] QByteArray serializeReply(const HttpReply &reply, bool withBody);

} // namespace chronel::services
