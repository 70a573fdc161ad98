/*
 * Each of the two files has a path, a flag that asks for the old file to be kept, and a record of
 * the failed load for the window. A load that fails sets the flag and the record, one that
 * succeeds clears both, and _write acts on the flag before it replaces the file. The private
 * helpers report trouble by throwing; the public loads and saves catch it, log it and turn it into
 * an empty value or a failed SaveResult.
 */
#include "services/storage/storage_service.h"

#include "models/exchange/timer_list_json.h"
#include "models/unique_ids.h"
#include "services/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace chronel::services {

namespace {

const QString timersFileName = QStringLiteral("timers.json");
const QString settingsFileName = QStringLiteral("app_settings.json");

class FileError : public std::runtime_error {
public:
    // toStdString gives UTF-8, which errorText decodes again, so accents in messages and paths
    // survive the trip through what().
    explicit FileError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

QString errorText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}

QByteArray toBytes(const std::string &text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

StorageService::StorageService(const models::Clock &clock, std::function<QString()> directory)
    : _clock(clock), _directory(std::move(directory)) {}

QString StorageService::_localPath() const {
    if (_directory) {
        return _directory();
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StorageService::timersPath() const {
    return _localPath() + QLatin1Char('/') + timersFileName;
}

QString StorageService::settingsPath() const {
    return _localPath() + QLatin1Char('/') + settingsFileName;
}

// Creates the folder on loads as well as saves. Callers run it inside their try, so a folder that
// cannot be created counts as a failed load or save. timersPath() and settingsPath() give the same
// paths without touching the disk.
QString StorageService::_locate(const QString &path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent)) {
        throw FileError(QStringLiteral("impossible de créer le dossier ") + parent);
    }
    return path;
}

QString StorageService::_timersFile() const {
    return _locate(timersPath());
}

QString StorageService::_settingsFile() const {
    return _locate(settingsPath());
}

StorageService::FileText StorageService::_read(const QString &path) {
    QFile file(path);
    // A missing file gives exists = false, while an empty one gives exists = true with no bytes
    // and goes on to the parser.
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("impossible de lire ") + path + QStringLiteral(": ") +
                        file.errorString());
    }
    FileText text{.exists = true, .bytes = file.readAll()};
    // readAll() returns what it got even when the read breaks off, so without this check a part of
    // the file would pass for the whole.
    if (file.error() != QFileDevice::NoError) {
        throw FileError(QStringLiteral("impossible de lire ") + path + QStringLiteral(": ") +
                        file.errorString());
    }
    return text;
}

// The kept name is fixed at the moment of the failure, so the window can show it long before a
// save moves the file. A failure at 1000 on timers.json gives timers.json.bad-1000.
StorageService::UnreadFile StorageService::_unread(const QString &path, const QString &reason) const {
    return {.path = path,
            .reason = reason,
            .keptPath = path + QStringLiteral(".bad-") + QString::number(_clock.nowMs())};
}

// A successful loadSettings() clears this mark, so the call must come after the load it is about.
void StorageService::keepSettingsFileBeforeNextSave(const QString &reason) {
    _settingsFileUnread = true;
    // An earlier record stays, with its own reason and the name already announced.
    if (!_settingsUnread) {
        _settingsUnread = _unread(settingsPath(), reason);
    }
}

// keepOldFile is the caller's own flag, passed by reference so that it can be cleared here.
SaveResult StorageService::_write(const QString &path, const QByteArray &bytes, bool &keepOldFile,
                                  const std::optional<UnreadFile> &unread) {
    if (keepOldFile && QFile::exists(path)) {
        // The name the window announced at the load, unless a file of that name is there already.
        QString kept = unread && unread->path == path ? unread->keptPath : QString();
        // The record is used only if it is about this very path, since the directory is asked anew
        // each time and may have changed. If timers.json.bad-1000 is taken and the save comes at
        // 5000, the file goes to timers.json.bad-5000.
        if (kept.isEmpty() || QFile::exists(kept)) {
            kept = path + QStringLiteral(".bad-") + QString::number(_clock.nowMs());
        }
        // rename() refuses to replace an existing file. On failure the throw comes before the flag
        // is cleared and before anything is written, so the unreadable file stays in place and the
        // next save tries again.
        if (!QFile::rename(path, kept)) {
            throw FileError(QStringLiteral("impossible de conserver le fichier illisible ") + path +
                            QStringLiteral(" sous ") + kept);
        }
        logLine(lcStorage(), QStringLiteral("📁 StorageService: fichier illisible conservé sous ") + kept);
    }
    // Cleared once the old file is out of the way, even if the write below fails: a later save has
    // nothing left to move.
    keepOldFile = false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw FileError(QStringLiteral("impossible d'écrire ") + path + QStringLiteral(": ") +
                        file.errorString());
    }
    // The path itself is untouched until commit() succeeds; after a throw, the QSaveFile drops its
    // temporary file as it is destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        throw FileError(QStringLiteral("impossible d'écrire ") + path + QStringLiteral(": ") +
                        file.errorString());
    }
    return {};
}

std::vector<models::Chronel> StorageService::loadTimers() {
    try {
        const FileText text = _read(_timersFile());
        // No file is not a failure: nothing is logged, and the flag and record stay as they were.
        if (!text.exists) {
            return {};
        }
        const models::Json array = models::parseJson(
            std::string_view(text.bytes.constData(), static_cast<std::size_t>(text.bytes.size())));
        // Well-formed JSON of another kind, such as an object, is treated like an unreadable file.
        if (!array.is_array()) {
            throw models::JsonFormatError("tableau JSON attendu");
        }
        std::vector<models::Chronel> timers;
        timers.reserve(array.size());
        for (const models::Json &element : array) {
            // If fromJson throws on one element, the whole load fails: the timers read so far are
            // dropped and the file is marked to be kept.
            timers.push_back(models::Chronel::fromJson(element));
            // A list imported before negative durations were refused may hold some: the timer stays,
            // its negative durations do not.
            for (std::int64_t models::Chronel::*field : models::negativeDurations(timers.back())) {
                logLine(lcStorage(),
                        QStringLiteral("Timer « %1 » enregistré avec une valeur négative (clé \"%2\"), "
                                       "ramenée à 0")
                            .arg(QString::fromStdString(timers.back().title),
                                 QLatin1String(models::durationKey(field))));
                // Corrected in memory only; the file keeps the negative value until the next save.
                timers.back().*field = 0;
            }
        }
        models::makeIdsUnique(timers);
        // Cleared only after the last step that can reject the content, so a list read in part
        // never loses its mark.
        _timersFileUnread = false;
        _timersUnread.reset();
        return timers;
    } catch (const std::exception &error) {
        _timersFileUnread = true;
        _timersUnread = _unread(timersPath(), errorText(error));
        logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des timers: ") + errorText(error));
        return {};
    }
}

SaveResult StorageService::saveTimers(const std::vector<models::Chronel> &timers) {
    try {
        const QString path = _timersFile();
        models::Json array = models::Json::array();
        for (const models::Chronel &timer : timers) {
            array.push_back(timer.toJson());
        }
        // The text is complete before _write starts, so a throw while building it leaves the file
        // and its flag alone.
        return _write(path, toBytes(models::dumpCompact(array)), _timersFileUnread, _timersUnread);
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors de la sauvegarde des timers: ") + errorText(error));
        return SaveResult::failure(errorText(error));
    }
}

models::Json StorageService::loadSettings() {
    try {
        const FileText text = _read(_settingsFile());
        if (!text.exists) {
            return models::Json::object();
        }
        models::Json object = models::parseJson(
            std::string_view(text.bytes.constData(), static_cast<std::size_t>(text.bytes.size())));
        models::requireObject(object, "paramètres");
        _settingsFileUnread = false;
        _settingsUnread.reset();
        return object;
    } catch (const std::exception &error) {
        _settingsFileUnread = true;
        // A new failure replaces the previous record, so the announced name follows the latest
        // load.
        _settingsUnread = _unread(settingsPath(), errorText(error));
        logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des paramètres: ") + errorText(error));
        return models::Json::object();
    }
}

SaveResult StorageService::saveSettings(const models::Json &settings) {
    try {
        const QString path = _settingsFile();
        return _write(path, toBytes(models::dumpCompact(settings)), _settingsFileUnread, _settingsUnread);
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                QStringLiteral("Erreur lors de la sauvegarde des paramètres: ") + errorText(error));
        return SaveResult::failure(errorText(error));
    }
}

} // namespace chronel::services
