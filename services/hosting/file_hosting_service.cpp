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

FileHostingService::Result FileHostingService::hostFile(const QString &file) {
    const auto fail = [](const QString &error) {
        logLine(lcStorage(), QStringLiteral("FileHostingService: Erreur lors de la copie: ") + error);
        return Result{.value = {}, .error = error};
    };
    const Result directory = getImagesDirectory();
    if (!directory.ok()) {
        return fail(*directory.error);
    }
    const QFileInfo source(file);
    const QString name = source.fileName();
    if (name.isEmpty() || !source.isFile()) {
        return fail(QStringLiteral("fichier introuvable: ") + file);
    }
    if (source.size() > maxFileBytes) {
        return fail(QStringLiteral("fichier trop volumineux pour les écrans (%1, %2 au plus): %3")
                        .arg(mebibytes(source.size()), mebibytes(maxFileBytes), file));
    }
    const QString target = QDir(directory.value).filePath(name);
    // Hosting a file that is already the hosted copy must not delete it before copying.
    if (source.canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        logLine(lcStorage(), QStringLiteral("FileHostingService: Fichier copié vers ") + target);
        return {.value = name};
    }
    // Copied beside the target first, so a failed copy leaves the earlier picture in place.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    QFile input(file);
    if (!input.copy(partial)) {
        return fail(input.errorString());
    }
    QFile::remove(target);
    QFile copied(partial);
    if (!copied.rename(target)) {
        const QString error = copied.errorString();
        QFile::remove(partial);
        return fail(error);
    }
    logLine(lcStorage(), QStringLiteral("FileHostingService: Fichier copié vers ") + target);
    return {.value = name};
}

QString FileHostingService::getLocalUrl(const QString &fileName) {
    return QLatin1String(urlPrefix) + fileName;
}

} // namespace chronel::services
