#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>

#include <memory>
#include <optional>

namespace chronel::services {

// A body sent from a file as the client takes it, rather than held whole (the hosted files).
struct FileBody {
    // The file's size when it was opened (or looked at, for HEAD): the answer's Content-Length.
    qint64 size = 0;
    // Open for reading from its start; null for HEAD, which never opens the file.
    std::shared_ptr<QFile> file{};
};

// One HTTP answer, before it is written.
struct HttpReply {
    int status = 200;
    QByteArray contentType{}; // none when empty
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};
    // The connection ends once the answer is sent, whatever the request asked.
    bool closesConnection = false;
    // The body, when it comes from a file; `body` is then empty.
    std::optional<FileBody> fileBody{};

    // Sets a header, replacing one of the same name (names compare without case).
    void setHeader(const QByteArray &name, const QByteArray &value);
    [[nodiscard]] QByteArray header(const QByteArray &name) const;

    [[nodiscard]] static HttpReply text(int status, const QByteArray &body);
    [[nodiscard]] static HttpReply html(const QByteArray &body);
    [[nodiscard]] static HttpReply redirect(const QByteArray &location);
};

// The answer as it goes on the wire; without the body for HEAD, which still gets the body's
// Content-Length. An interim answer (1xx) has neither. A file's body is not part of it: the
// connection sends it after these bytes.
[[nodiscard]] QByteArray serializeReply(const HttpReply &reply, bool withBody);

} // namespace chronel::services
