/*
 * Saves the room's configuration to a file and loads one back, with the storage service answering
 * by callback. Export hands over the current state and reports how it went. Import takes two
 * calls: the configuration that was read waits in _pending while confirmationRequested carries the
 * question, and applyImport then writes it to the room state.
 */
#include "ui/configuration/exchange/export_import_controls_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/view_model_support.h"

#include <QPointer>

#include <utility>

namespace chronel::ui {

namespace {
const QString success = QStringLiteral("success");
const QString warning = QStringLiteral("warning");
const QString error = QStringLiteral("error");
} // namespace

ExportImportControlsViewModel::ExportImportControlsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {}

QString ExportImportControlsViewModel::confirmationText(std::size_t timerCount) {
    return QStringLiteral("Cette action va remplacer tous les timers actuels par ceux du fichier importé.\n\n"
                          "%1 timer(s) seront importés.\n\nVoulez-vous continuer ?")
        .arg(timerCount);
}

// The service is made for the one action; its answers never refer back to it. They come when the
// dialog answers, and a panel that has left the screen by then says nothing.
void ExportImportControlsViewModel::exportConfiguration() {
    // Held in a local for the whole call, because the timers and automations passed below are
    // reached through it.
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    const QPointer<ExportImportControlsViewModel> self(this);
    services::ExportImportService(_container.clock(), _container.fileChooserProvider())
        .exportConfiguration(
            state->autoAdvance, *state->timers,
            [self](services::ConfigurationExport result) {
                if (self) {
                    self->_onExported(result);
                }
            },
            state->plannedStartMinutes, state->messagePresets, *state->automations);
}

// Three outcomes from two fields: written, failed with an error, or neither, which means the
// dialog was cancelled.
void ExportImportControlsViewModel::_onExported(const services::ConfigurationExport &result) {
    if (result.written) {
        emit message(QStringLiteral("✅ Configuration exportée avec succès"), success, messageMs);
    } else if (result.error) {
        emit message(QStringLiteral("❌ Erreur lors de l'export: ") + *result.error, error, messageMs);
    } else {
        emit message(QStringLiteral("Export annulé"), warning, messageMs);
    }
}

void ExportImportControlsViewModel::importConfiguration() {
    const QPointer<ExportImportControlsViewModel> self(this);
    services::ExportImportService(_container.clock(), _container.fileChooserProvider())
        .importConfiguration([self](services::ConfigurationImport result) {
            if (self) {
                self->_onImported(std::move(result));
            }
        });
}

// Nothing in the room changes here. No error and no configuration means the dialog was cancelled.
void ExportImportControlsViewModel::_onImported(services::ConfigurationImport result) {
    if (result.error) {
        emit message(QStringLiteral("❌ Erreur lors de l'import: ") + *result.error, error, messageMs);
        return;
    }
    if (!result.configuration) {
        emit message(QStringLiteral("Import annulé"), warning, messageMs);
        return;
    }
    // A second import read before the first is answered takes its place.
    _pending = std::move(result.configuration);
    emit confirmationRequested(confirmationText(_pending->timers.size()));
}

void ExportImportControlsViewModel::applyImport() {
    if (!_pending) {
        return;
    }
    // Empties _pending before anything is applied, so a repeated confirmation finds nothing and
    // returns above.
    const models::ImportedConfiguration configuration = *std::exchange(_pending, std::nullopt);
    auto &engine = _container.roomStateProvider();
    // The result is looked at only after the other settings are applied, so a failed save does not
    // leave the new timers running with the old settings.
    const services::SaveResult saved = engine.replaceAllTimers(configuration.timers);
    engine.setAutoAdvance(configuration.autoAdvance);
    // A file that says nothing about the planned start leaves the room's own in place; the message
    // presets and automations below follow the same rule.
    if (configuration.hasPlannedStart) {
        engine.setPlannedStart(configuration.plannedStartMinutes);
    }
    if (configuration.messagePresets) {
        engine.setMessagePresets(*configuration.messagePresets);
    }
    if (configuration.automations) {
        engine.setAutomations(*configuration.automations);
    }
    if (!saved.ok()) {
        // The show runs on the new timers, but they would be lost at the next start.
        emit message(QStringLiteral("❌ Erreur lors de la sauvegarde: ") + *saved.error, error, messageMs);
        return;
    }
    emit message(QStringLiteral("✅ Configuration importée: %1 timer(s)").arg(configuration.timers.size()),
                 success, messageMs);
}

} // namespace chronel::ui
