#pragma once

#include "services/server/http_reply.h"

#include <QString>
#include <QUrl>

namespace chronel::services {

// Answers a request under a mount point from the files of one directory: files only, no listing,
// a directory's "index.html" (after a redirect that adds its trailing slash), the content type
// from the extension, the date of the file in Last-Modified. Every request path is treated as
// hostile: anything that does not name a regular file inside the directory, once symbolic links
// are followed, is 404 "Not Found"; a file larger than maxFileBytes is 403. The body of a GET is
// the file itself, opened and left for the connection to read as it sends (see FileBody); HEAD
// is answered from the file's size, type and date without opening it.
// mount: the URL prefix, ending with '/'; methods other than GET and HEAD get 405.
[[nodiscard]] HttpReply serveStaticFile(const QString &root, const QString &mount, const QUrl &url,
                                        const QByteArray &method, qint64 maxFileBytes);

} // namespace chronel::services
