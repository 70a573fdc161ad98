#pragma once

#include "services/server/http_reply.h"

#include <QString>
#include <QUrl>

namespace chronel::services {

// Answers a request under a mount point from the files of one directory: files only, no listing,
// a directory's "index.html" (after a redirect that adds its trailing slash), the content type
// from the extension. Every request path is treated as hostile: anything that does not name a
// regular file inside the directory, once symbolic links are followed, is 404 "Not Found".
// mount: the URL prefix, ending with '/'; read: GET or HEAD (other methods get 405).
[[nodiscard]] HttpReply serveStaticFile(const QString &root, const QString &mount, const QUrl &url,
                                        bool read);

} // namespace chronel::services
