/*
 * An export builds its whole document in memory before the save dialog opens, and the dialog's
 * callback then writes it; an import opens its dialog first and reads and parses the file in the
 * callback. Those callbacks capture what they need by value and leave out this. Errors pass
 * through two helpers that log them and build the result, while a cancel gives a default result
 * and no log line.
 */
#include "services/storage/export_import_service.h"

#include "services/log.h"
#include "services/storage/exchange_file.h"
#include "services/storage/export_timestamp.h"

#include <QByteArray>

#include <string_view>

namespace chronel::services {

namespace {

const QString exportTitle = QStringLiteral("Exporter la configuration");
const QString importTitle = QStringLiteral("Importer la configuration");
const QStringList jsonOnly{QStringLiteral("json")};

ConfigurationExport exportFailure(const QString &error) {
    logLine(lcStorage(), QStringLiteral("Erreur lors de l'export: ") + error);
    return {.error = error};
}

ConfigurationImport importFailure(const QString &error) {
    logLine(lcStorage(), QStringLiteral("Erreur lors de l'import: ") + error);
    return {.error = error};
}

// A std::exception from the read or the parse becomes an error result here, so it does not escape
// through the dialog's callback.
ConfigurationImport readConfiguration(const QString &path) {
    try {
        const QByteArray bytes = readWholeFile(path);
        // The view points into bytes, which must stay alive until the parse has returned.
        return {.configuration = models::configurationFromJson(
                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))};
    } catch (const std::exception &error) {
        return importFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace

ExportImportService::ExportImportService(const models::Clock &clock, FileChooser &chooser)
    : _clock(clock), _chooser(chooser) {}

void ExportImportService::exportConfiguration(bool autoAdvance, const std::vector<models::Chronel> &timers,
                                              Exported done, std::optional<int> plannedStartMinutes,
                                              const std::vector<models::MessagePreset> &messagePresets,
                                              const models::Automations &automations) const {
    // The text is fixed before the dialog opens: a change made to the timers while the operator
    // picks a path is not in the file.
    QByteArray text;
    QString suggestedName;
    try {
        const std::string document =
            models::configurationToJson(autoAdvance, timers, localExportTimestamp(_clock.nowMs()),
                                        plannedStartMinutes, messagePresets, automations);
        text = QByteArray(document.data(), static_cast<qsizetype>(document.size()));
        // A clock at 1700000000000 suggests chronel_config_1700000000000.json.
        suggestedName =
            QStringLiteral("chronel_config_") + QString::number(_clock.nowMs()) + QStringLiteral(".json");
    } catch (const std::exception &error) {
        // Here done runs before exportConfiguration returns, and no dialog is shown; callers must
        // be ready for an answer during the call itself.
        done(exportFailure(QString::fromUtf8(error.what())));
        return;
    }
    _chooser.chooseSavePath(exportTitle, suggestedName, jsonOnly,
                            [text = std::move(text), done = std::move(done)](std::optional<QString> path) {
                                // No path and an empty path both count as a cancel: the default
                                // result has neither written nor error set.
                                if (!path || path->isEmpty()) {
                                    done({});
                                    return;
                                }
                                const SaveResult written = writeWholeFile(*path, text);
                                done(written.ok() ? ConfigurationExport{.written = true}
                                                  : exportFailure(*written.error));
                            });
}

void ExportImportService::importConfiguration(Imported done) const {
    _chooser.chooseOpenFile(importTitle, jsonOnly,
                            [done = std::move(done)](std::optional<QStringList> paths) {
                                if (!paths || paths->isEmpty()) {
                                    done({});
                                    return;
                                }
                                // One file is imported per call; further paths in the list are
                                // ignored.
                                done(readConfiguration(paths->first()));
                            });
}

} // namespace chronel::services
