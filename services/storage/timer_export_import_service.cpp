/*
 * Carries timers between Qt text and the UTF-8 strings of the models' CSV and JSON functions, and
 * puts exported text on disk. An export usually takes its text from exportToCSV, exportToCSVFile
 * or exportToJSON and its name from exportFileName, then hands both to saveFile. Exceptions thrown
 * while reading a text are logged and become the error of the result, and saveFile returns its own
 * failures without logging them.
 */
#include "services/storage/timer_export_import_service.h"

#include "models/exchange/csv.h"
#include "models/exchange/timer_csv.h"
#include "models/exchange/timer_list_json.h"
#include "services/log.h"
#include "services/storage/export_timestamp.h"

#include <QDir>
#include <QStandardPaths>

#include <string_view>

namespace chronel::services {

namespace {

std::string toUtf8(const QString &text) {
    return text.toStdString();
}

// A string_view need not end with a zero byte, so the length is passed along.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Both separators are refused on every platform, so the name cannot lead out of the folder it is
// appended to: "a/b.csv" and ".." fail, while "..a.csv" passes.
bool isPlainFileName(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace

TimerExportImportService::TimerExportImportService(const models::Clock &clock,
                                                   std::function<QString()> documentsFolder)
    : _clock(clock), _documents(std::move(documentsFolder)) {}

QString TimerExportImportService::exportToCSV(const std::vector<models::Chronel> &timers) const {
    return fromUtf8(models::timersToCsv(timers));
}

QByteArray TimerExportImportService::exportToCSVFile(const std::vector<models::Chronel> &timers,
                                                     models::CsvDialect dialect) const {
    return QByteArray::fromStdString(models::timersToCsv(timers, dialect));
}

// An empty list may mean an empty text, refused lines or a text that could not be read; readCSV
// tells these apart.
std::vector<models::Chronel> TimerExportImportService::importFromCSV(const QString &text) const {
    return readCSV(text).timers;
}

ReadTimers TimerExportImportService::readCSV(const QString &text) const {
    try {
        models::TimerImport read = models::readTimersCsv(toUtf8(text), _clock.nowMs());
        return {.timers = std::move(read.timers), .refusals = std::move(read.refusals)};
    } catch (const std::exception &error) {
        // A QString always converts to well-formed UTF-8: the size limit, or a lack of memory.
        logLine(lcStorage(), std::string("Erreur lors du parsing CSV: ") + error.what());
        return {.error = QString::fromUtf8(error.what())};
    }
}

QString TimerExportImportService::exportToJSON(const std::vector<models::Chronel> &timers) const {
    return fromUtf8(models::timersToJsonDocument(timers, localExportTimestamp(_clock.nowMs())));
}

std::vector<models::Chronel> TimerExportImportService::importFromJSON(const QString &text) const {
    return readJSON(text).timers;
}

ReadTimers TimerExportImportService::readJSON(const QString &text) const {
    try {
        // Unlike the CSV reader, this one is not given the current time.
        models::TimerImport read = models::readTimersJsonDocument(toUtf8(text));
        return {.timers = std::move(read.timers), .refusals = std::move(read.refusals)};
    } catch (const std::exception &error) {
        logLine(lcStorage(), std::string("Erreur lors du parsing JSON: ") + error.what());
        return {.error = QString::fromUtf8(error.what())};
    }
}

QString TimerExportImportService::_documentsFolder() const {
    if (_documents) {
        return _documents();
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

SavedFile TimerExportImportService::saveFile(const QString &content, const QString &fileName) const {
    // toUtf8() gives a QByteArray, which selects the overload below rather than this one again.
    return saveFile(content.toUtf8(), fileName);
}

SavedFile TimerExportImportService::saveFile(const QByteArray &content, const QString &fileName) const {
    // The name is checked before the folder is asked for or created, so a refused name leaves the
    // disk as it was.
    if (!isPlainFileName(fileName)) {
        return {.error = QStringLiteral("nom de fichier invalide: ") + fileName};
    }
    const QString folder = _documentsFolder();
    // Qt gives an empty string when it cannot determine the location; going on would build
    // "/name", a path at the root.
    if (folder.isEmpty()) {
        return {.error = QStringLiteral("dossier Documents introuvable")};
    }
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return {.error = QStringLiteral("impossible de créer le dossier ") + folder};
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    const SaveResult written = writeWholeFile(path, content);
    if (!written.ok()) {
        return {.error = written.error};
    }
    return {.path = path};
}

// The extension comes without its dot: "csv" at 5000 gives timers_5000.csv. Two calls within the
// same millisecond give the same name, and the second save then replaces the first.
QString TimerExportImportService::exportFileName(const QString &extension) const {
    return QStringLiteral("timers_") + QString::number(_clock.nowMs()) + QLatin1Char('.') + extension;
}

QStringList TimerExportImportService::_parseCSVLine(const QString &line) {
    QStringList fields;
    // The fields keep the parser's order, and each is decoded from UTF-8 on its own.
    for (const std::string &field : models::parseCsvLine(toUtf8(line))) {
        fields.append(fromUtf8(field));
    }
    return fields;
}

} // namespace chronel::services
