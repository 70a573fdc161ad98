#include "services/server/static_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringList>

#include <memory>
#include <optional>

namespace chronel::services {

namespace {

HttpReply notFound() {
    return HttpReply::text(404, "Not Found");
}

// The decoded name of one path segment, or nothing when it could step out of the directory or
// means something else to some file system.
std::optional<QString> safeSegment(const QString &encoded) {
    // Decoded before the checks, so "%2e%2e" is refused as ".." and "a%2Fb" for the slash it
    // hides.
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

// The added slash keeps siblings out: with the root /srv/www, /srv/www2/a does not count as
// inside.
bool isInside(const QString &canonicalPath, const QString &canonicalRoot) {
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

QByteArray contentTypeOf(const QString &path) {
    static const QMimeDatabase mimeTypes;
    const QMimeType type = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QByteArrayLiteral("application/octet-stream") : type.name().toUtf8();
}

// An HTTP date (RFC 9110, IMF-fixdate), in English whatever the system's language.
QByteArray httpDate(const QDateTime &time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

HttpReply tooLarge(qint64 maxFileBytes) {
    return HttpReply::text(403, "File larger than " + QByteArray::number(maxFileBytes) + " bytes");
}

// The answer names the file's size, type and date; for GET it carries the file, opened, which the
// connection reads as it sends. HEAD looks at the file and never opens it.
HttpReply fileReply(const QString &path, bool head, qint64 maxFileBytes) {
    const QFileInfo info(path);
    FileBody body{.size = info.size()};
    if (!head) {
        body.file = std::make_shared<QFile>(path);
        if (!body.file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            return notFound();
        }
        // The size of what was opened, should the file have been replaced since it was looked at.
        body.size = body.file->size();
    }
    if (body.size > maxFileBytes) {
        return tooLarge(maxFileBytes);
    }
    HttpReply reply{.status = 200, .contentType = contentTypeOf(path), .fileBody = std::move(body)};
    reply.setHeader("Last-Modified", httpDate(info.lastModified()));
    return reply;
}

} // namespace

HttpReply serveStaticFile(const QString &root, const QString &mount, const QUrl &url,
                          const QByteArray &method, qint64 maxFileBytes) {
    // Work on the path as sent, so an encoded slash or dot is judged inside its own segment.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    if (!encodedPath.startsWith(mount)) {
        return notFound();
    }
    const bool head = method == "HEAD";
    if (!head && method != "GET") {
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
        return fileReply(canonicalIndex, head, maxFileBytes);
    }
    // isFile is true only for regular files (or links to them): no device or pipe is ever opened.
    if (directoryRequest || !target.isFile()) {
        return notFound();
    }
    return fileReply(canonical, head, maxFileBytes);
}

} // namespace chronel::services
