/*
 * Reads and writes whole files for the exchange services. readUtf8TextFile builds on readWholeFile
 * and turns its exceptions into the error of a TextFile, while writeWholeFile reports through a
 * SaveResult.
 */
#include "services/storage/exchange_file.h"

#include "models/exchange/utf8.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>
#include <string_view>

namespace chronel::services {

namespace {

QString cannotRead(const QString &path, const QString &reason) {
    return QStringLiteral("impossible de lire ") + path + QStringLiteral(": ") + reason;
}

} // namespace

QByteArray readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(cannotRead(path, file.errorString()).toStdString());
    }
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own and may return what it got before an error, so the
    // file's error state decides whether the bytes are complete.
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(cannotRead(path, file.errorString()).toStdString());
    }
    return bytes;
}

TextFile readUtf8TextFile(const QString &path) {
    try {
        QByteArray bytes = readWholeFile(path);
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
        }
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // Checked before the conversion because QString::fromUtf8 does not fail on bad bytes: it
        // would put replacement characters in the text.
        if (const auto offset = models::findInvalidUtf8(view)) {
            return {.error = cannotRead(
                        path, QStringLiteral("le fichier n'est pas un texte UTF-8 (octet invalide à "
                                             "la position %1)")
                                  .arg(*offset))};
        }
        return {.text = QString::fromUtf8(bytes)};
    } catch (const std::exception &error) {
        // The message of readWholeFile already names the file, so it is passed on as it is.
        return {.error = QString::fromUtf8(error.what())};
    }
}

SaveResult writeWholeFile(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. QSaveFile writes to a temporary
    // file and replaces the target at commit, so a failed or short write leaves the old content in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return SaveResult::failure(QStringLiteral("impossible d'écrire ") + path + QStringLiteral(": ") +
                                   file.errorString());
    }
    return {};
}

} // namespace chronel::services
