/*
 * Places pictures in one directory, either copied from a file or written from bytes, and gives
 * back the plain name that getLocalUrl() turns into a URL path. Both ways first write a ".part"
 * file beside the target and then rename it, so a half-written picture never has the final name.
 * Failures while hosting go through copyFailure(), which logs them and returns them as a Result
 * with an empty value.
 */
#include "services/hosting/file_hosting_service.h"

#include "services/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>

namespace chronel::services {

namespace {

// "80,5 Mo", "64 Mo": mebibytes to one decimal, rounded up so that a file a little over the cap
// never reads as the cap.
QString mebibytes(qint64 bytes) {
    // Counts tenths and rounds them up: 67,108,864 bytes give exactly 640 and read "64 Mo", while
    // one byte more gives 641 and reads "64,1 Mo".
    const double tenths = std::ceil(static_cast<double>(bytes) * 10 / (1024 * 1024));
    QString text = QLocale(QLocale::French).toString(tenths / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(",0"))) {
        text.chop(2);
    }
    return text + QStringLiteral(" Mo");
}

} // namespace

FileHostingService::FileHostingService(std::function<QString()> baseDirectory)
    : _baseDirectory(std::move(baseDirectory)) {}

FileHostingService::Result FileHostingService::getImagesDirectory() {
    if (_directory) {
        return {.value = *_directory};
    }
    const QString base =
        _baseDirectory ? _baseDirectory() : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString directory = QDir(base).filePath(QStringLiteral("hosted_images"));
    // Stored before the directory is created, so the error comes from the first call alone. Later
    // calls return the path as it is, without trying again, and a directory still missing then
    // shows as a failed copy or write.
    _directory = directory;
    if (!QFileInfo(directory).isDir()) {
        if (!QDir().mkpath(directory)) {
            return {.value = directory,
                    .error = QStringLiteral("impossible de créer le répertoire ") + directory};
        }
        logLine(lcStorage(), QStringLiteral("FileHostingService: Répertoire créé: ") + directory);
    }
    return {.value = directory};
}

namespace {

FileHostingService::Result copyFailure(const QString &error) {
    logLine(lcStorage(), QStringLiteral("FileHostingService: Erreur lors de la copie: ") + error);
    return {.value = {}, .error = error};
}

} // namespace

FileHostingService::Result FileHostingService::hostFile(const QString &file) {
    const Result directory = getImagesDirectory();
    if (!directory.ok()) {
        return copyFailure(*directory.error);
    }
    const QFileInfo source(file);
    const QString name = source.fileName();
    if (name.isEmpty() || !source.isFile()) {
        return copyFailure(QStringLiteral("fichier introuvable: ") + file);
    }
    // The cap itself is allowed: 67,108,864 bytes pass, one more is refused.
    if (source.size() > maxFileBytes) {
        return copyFailure(QStringLiteral("fichier trop volumineux pour les écrans (%1, %2 au plus): %3")
                               .arg(mebibytes(source.size()), mebibytes(maxFileBytes), file));
    }
    const QString target = QDir(directory.value).filePath(name);
    // Hosting a file that is already the hosted copy must not delete it before copying.
    if (source.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        // A target that does not exist yet has an empty canonical path, which cannot equal that of
        // the existing source, so a first copy does not end here. Links are resolved, so a link to
        // the hosted copy does.
        logLine(lcStorage(), QStringLiteral("FileHostingService: Fichier copié vers ") + target);
        return {.value = name};
    }
    // Copied beside the target first, so a failed copy leaves the earlier picture in place.
    const QString partial = target + QStringLiteral(".part");
    // QFile::copy() refuses to overwrite, so a ".part" left by an interrupted copy would make this
    // one fail.
    QFile::remove(partial);
    QFile input(file);
    if (!input.copy(partial)) {
        return copyFailure(input.errorString());
    }
    // QFile::rename() does not overwrite either, so the target has to go first.
    QFile::remove(target);
    QFile copied(partial);
    if (!copied.rename(target)) {
        const QString error = copied.errorString();
        QFile::remove(partial);
        return copyFailure(error);
    }
    logLine(lcStorage(), QStringLiteral("FileHostingService: Fichier copié vers ") + target);
    return {.value = name};
}

// The name is joined to the directory as given, so the caller must pass a plain file name without
// directories.
FileHostingService::Result FileHostingService::hostBytes(const QString &name, const QByteArray &bytes) {
    const Result directory = getImagesDirectory();
    if (!directory.ok()) {
        return copyFailure(*directory.error);
    }
    const QString target = QDir(directory.value).filePath(name);
    const QString partial = target + QStringLiteral(".part");
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        // Read before close(), which resets the error of the file. A write that takes fewer bytes
        // than given counts as a failure too.
        const QString error = file.errorString();
        file.close();
        QFile::remove(partial);
        return copyFailure(error);
    }
    file.close();
    QFile::remove(target);
    if (!file.rename(target)) {
        const QString error = file.errorString();
        QFile::remove(partial);
        return copyFailure(error);
    }
    logLine(lcStorage(), QStringLiteral("FileHostingService: Fichier copié vers ") + target);
    return {.value = name};
}

QString FileHostingService::imageExtension(const QByteArray &bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return QStringLiteral("png");
    }
    if (bytes.startsWith("\xff\xd8\xff")) {
        return QStringLiteral("jpg");
    }
    // RIFF is a container shared with other formats, such as WAV sound. Its four letters are
    // followed by a four-byte size, so the format name sits in bytes 8 to 11 and at least 12 bytes
    // are needed.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return QStringLiteral("webp");
    }
    return {};
}

QString FileHostingService::getLocalUrl(const QString &fileName) {
    return QLatin1String(urlPrefix) + fileName;
}

} // namespace chronel::services
