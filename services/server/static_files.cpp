#include "services/server/static_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

#include <optional>

namespace chronel::services {

namespace {

HttpReply notFound() {
    return HttpReply::text(404, "Not Found");
}

// The decoded name of one path segment, or nothing when it could step out of the directory or
// means something else to some file system.
std::optional<QString> safeSegment(const QString &encoded) {
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return std::nullopt;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20) {
            return std::nullopt;
        }
    }
    return name;
}

bool isInside(const QString &canonicalPath, const QString &canonicalRoot) {
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

HttpReply fileReply(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return notFound();
    }
    const QByteArray body = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return notFound();
    }
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QByteArray contentType =
        type.isDefault() ? QByteArrayLiteral("application/octet-stream") : type.name().toUtf8();
    return {.status = 200, .contentType = contentType, .body = body};
}

} // namespace

HttpReply serveStaticFile(const QString &root, const QString &mount, const QUrl &url, bool read) {
    // Work on the path as sent, so an encoded slash or dot is judged inside its own segment.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    if (!encodedPath.startsWith(mount)) {
        return notFound();
    }
    if (!read) {
        HttpReply reply = HttpReply::text(405, "Method Not Allowed");
        reply.setHeader("Allow", "GET, HEAD, OPTIONS");
        return reply;
    }
    QStringList encodedSegments = encodedPath.mid(mount.size()).split(QLatin1Char('/'));
    const bool directoryRequest = encodedSegments.last().isEmpty();
    if (directoryRequest) {
        encodedSegments.removeLast();
    }
    QStringList names;
    for (const QString &encoded : encodedSegments) {
        const std::optional<QString> name = safeSegment(encoded);
        if (!name) {
            return notFound();
        }
        names.append(*name);
    }

    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        return notFound();
    }
    const QFileInfo target(QDir(root).filePath(names.join(QLatin1Char('/'))));
    const QString canonical = target.canonicalFilePath();
    if (canonical.isEmpty() || !isInside(canonical, canonicalRoot)) {
        return notFound();
    }
    if (target.isDir()) {
        if (!directoryRequest) {
            return HttpReply::redirect(encodedPath.toUtf8() + '/');
        }
        const QFileInfo index(QDir(canonical).filePath(QStringLiteral("index.html")));
        const QString canonicalIndex = index.canonicalFilePath();
        if (canonicalIndex.isEmpty() || !isInside(canonicalIndex, canonicalRoot) || !index.isFile()) {
            return notFound();
        }
        return fileReply(canonicalIndex);
    }
    // isFile is true only for regular files (or links to them): no device or pipe is ever opened.
    if (directoryRequest || !target.isFile()) {
        return notFound();
    }
    return fileReply(canonical);
}

} // namespace chronel::services
