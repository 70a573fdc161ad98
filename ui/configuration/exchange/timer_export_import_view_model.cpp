/*
 * Writes the room's timers to a CSV or JSON file and appends the timers read from such a file to
 * the room's list. An export runs from start to end in one call. An import waits for the file
 * chooser, then _importFile reads, parses, dispatches and reports. The flags _exporting and
 * _importing span each action and turn away a second one of the same kind. A cancelled chooser
 * ends the import without a message.
 */
#include "ui/configuration/exchange/timer_export_import_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/storage/file_chooser.h"
#include "services/storage/timer_export_import_service.h"
#include "ui/common/view_model_support.h"

#include <QPointer>

namespace chronel::ui {

namespace {

// These texts are compared with what the caller passes, shown in the messages and, in lower case,
// used as the file extension.
const QString csv = QStringLiteral("CSV");
const QString json = QStringLiteral("JSON");

// The match is exact: "csv" in lower case is not known, and the action then ends without a
// message.
bool knownFormat(const QString &format) {
    return format == csv || format == json;
}

// The refused lines (CSV) or timers (JSON), one a line after the text, and how many more there were.
QString withRefusals(const QString &text, const QString &format, const models::ImportRefusals &refusals) {
    if (refusals.count == 0) {
        return text;
    }
    QString full = text + (format == csv ? QStringLiteral("\n%1 ligne(s) refusée(s) :")
                                         : QStringLiteral("\n%1 timer(s) refusé(s) :"))
                              .arg(refusals.count);
    for (const std::string &refusal : refusals.first) {
        full += QLatin1Char('\n') + QString::fromStdString(refusal);
    }
    // The count covers all refusals while the list may hold fewer: with a count of 12 and 5 texts
    // listed, the last line says 7 more. The test also keeps the unsigned subtraction from
    // wrapping round.
    if (refusals.count > refusals.first.size()) {
        full += QStringLiteral("\n… et %1 autre(s)").arg(refusals.count - refusals.first.size());
    }
    return full;
}

} // namespace

TimerExportImportViewModel::TimerExportImportViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {}

void TimerExportImportViewModel::_setExporting(bool value) {
    if (value != _exporting) {
        _exporting = value;
        emit exportingChanged();
    }
}

void TimerExportImportViewModel::_setImporting(bool value) {
    if (value != _importing) {
        _importing = value;
        emit importingChanged();
    }
}

void TimerExportImportViewModel::_showMessage(const QString &text, bool isError, int durationMs) {
    emit message(text, isError ? QStringLiteral("error") : QStringLiteral("success"), durationMs);
}

// Every path after the flag is raised runs down to the last line, which lowers it; a return added
// in between would block later exports.
void TimerExportImportViewModel::exportTimers(const QString &format, bool semicolons) {
    if (!knownFormat(format) || _exporting) {
        return;
    }
    _setExporting(true);
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    // An empty list is reported as an error and no file is written.
    if (state->timers->empty()) {
        _showMessage(QStringLiteral("Aucun timer à exporter"), true);
    } else {
        const services::TimerExportImportService service(_container.clock());
        // The semicolons choice counts for CSV only; JSON ignores it.
        const QByteArray bytes =
            format == csv ? service.exportToCSVFile(*state->timers, semicolons ? models::CsvDialect::semicolon
                                                                               : models::CsvDialect::comma)
                          : service.exportToJSON(*state->timers).toUtf8();
        const services::SavedFile saved = service.saveFile(bytes, service.exportFileName(format.toLower()));
        if (saved.ok()) {
            _showMessage(QStringLiteral("Export %1 réussi!\nFichier sauvegardé: %2").arg(format, saved.path));
        } else {
            _showMessage(QStringLiteral("Erreur lors de l'export %1: %2").arg(format, *saved.error), true);
        }
    }
    _setExporting(false);
}

// The flag stays up while the chooser is open, so a second request in that time is ignored.
void TimerExportImportViewModel::importTimers(const QString &format) {
    if (!knownFormat(format) || _importing) {
        return;
    }
    _setImporting(true);
    const QPointer<TimerExportImportViewModel> self(this);
    _container.fileChooserProvider().chooseOpenFile(QStringLiteral("Importer des timers ") + format,
                                                    {format.toLower()},
                                                    [self, format](std::optional<QStringList> paths) {
                                                        if (!self) {
                                                            return;
                                                        }
                                                        if (paths && !paths->isEmpty()) {
                                                            self->_importFile(format, paths->first());
                                                        }
                                                        // Reached after a cancelled choice as well as after
                                                        // _importFile, whichever of its returns was taken,
                                                        // so _importFile need not lower the flag itself.
                                                        self->_setImporting(false);
                                                    });
}

// The returns before the dispatch leave the room's list as it was; each gives its own message.
void TimerExportImportViewModel::_importFile(const QString &format, const QString &path) {
    const services::TextFile file = services::TimerExportImportService::readFile(path);
    if (!file.ok()) {
        _showMessage(QStringLiteral("Erreur lors de l'import %1: %2").arg(format, *file.error), true);
        return;
    }
    const services::TimerExportImportService service(_container.clock());
    const services::ReadTimers read =
        format == csv ? service.readCSV(file.text) : service.readJSON(file.text);
    // Only a CSV error is shown as a failed import; a JSON error goes on to the next test and its
    // own wording.
    if (read.error && format == csv) {
        _showMessage(QStringLiteral("Erreur lors de l'import %1: %2").arg(format, *read.error), true);
        return;
    }
    if (read.error) {
        // A document that is no timer list holds no timer: said so, with why.
        _showMessage(QStringLiteral("Aucun timer trouvé dans le fichier %1\n%2").arg(format, *read.error),
                     true, refusalMessageMs);
        return;
    }
    const std::vector<models::Chronel> &timers = read.timers;
    const int durationMs = read.refusals.count > 0 ? refusalMessageMs : messageMs;
    // The file was read but gave no usable timer; the refusals, if there are some, tell the
    // operator why.
    if (timers.empty()) {
        _showMessage(withRefusals(QStringLiteral("Aucun timer trouvé dans le fichier ") + format, format,
                                  read.refusals),
                     true, durationMs);
        return;
    }
    auto &engine = _container.roomStateProvider();
    // The command carries the format as its text, next to the parsed timers.
    const providers::CommandResult saved = _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::ImportTimers, .text = format.toStdString(), .timers = timers});
    if (saved.saveError) {
        _showMessage(QStringLiteral("Erreur lors de l'import %1: %2").arg(format, *saved.saveError), true);
        return;
    }
    // The engine gives a timer whose id is taken a fresh one as it appends it.
    const std::vector<models::Chronel> &list = *engine.state()->timers;
    // The imported timers are the tail of the list, in file order. With 10 timers after an import
    // of 3, first is 7 and entries 7 to 9 are compared with the file's 0 to 2. This has to be read
    // after the dispatch, and it relies on every timer having been appended.
    const std::size_t first = list.size() - timers.size();
    std::size_t renamed = 0;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        // An id that differs from the file's was replaced on the way in; each such timer adds one
        // to the count shown.
        renamed += list[first + i].id != timers[i].id ? 1 : 0;
    }
    QString text = QStringLiteral("Import %1 réussi!\n%2 timer(s) importé(s)").arg(format).arg(timers.size());
    if (renamed > 0) {
        text +=
            QStringLiteral(" (%1 déjà présent(s) dans la liste: nouvel identifiant attribué)").arg(renamed);
    }
    // An import can succeed in part: the accepted timers are in the list and the refused ones are
    // still named under the success text.
    _showMessage(withRefusals(text, format, read.refusals), false, durationMs);
}

} // namespace chronel::ui
