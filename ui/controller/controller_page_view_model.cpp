/*
 * Feeds the controller page from three notifiers and turns its list actions into commands. A new
 * room state goes through _onState, which refreshes the running order and the current timer's
 * texts; a change of the server or of the display count goes through _onServerStatus. Edits go out
 * through _edit, which reports a failed save with the message signal, and their effect comes back
 * as a new state. The fields hold the last announced values, so that each signal goes out only on
 * a real change.
 */
#include "ui/controller/controller_page_view_model.h"

#include "providers/container.h"
#include "providers/display_list_provider.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/log.h"
#include "services/server/chronel_server.h"
#include "services/storage/storage_service.h"
#include "ui/configuration/server/screens_panel_view_model.h"
#include "ui/editor/timer_editor_view_model.h"
#include "ui/common/notified_value.h"
#include "ui/common/view_model_support.h"

#include <QPointer>
#include <QQuickWindow>

namespace chronel::ui {

ControllerPageViewModel::ControllerPageViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    // Both slots run once by hand, since the notifiers report later changes only.
    _onState(_container.roomStateProvider().state());
    _onServerStatus();
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &ControllerPageViewModel::_onState);
    connect(&_container.serverProvider(), &providers::ServerNotifier::runningChanged, this,
            &ControllerPageViewModel::_onServerStatus);
    // The status text contains the number of displays, so a change of the count needs the same
    // slot as a start or stop of the server.
    connect(&_container.displayListProvider(), &providers::DisplayListNotifier::countChanged, this,
            &ControllerPageViewModel::_onServerStatus);
    // The engine has read both show files by now.
    const services::StorageService &storage = _container.storageServiceProvider();
    QStringList warnings;
    if (const auto &unread = storage.unreadTimersFile()) {
        warnings << QStringLiteral("Le fichier des timers %1 n'a pas pu être lu (%2). La liste repart vide ; "
                                   "le fichier n'est pas effacé, il est mis de côté sous %3")
                        .arg(unread->path, unread->reason, unread->keptPath);
    }
    if (const auto &unread = storage.unreadSettingsFile()) {
        warnings << QStringLiteral(
                        "Les paramètres du spectacle %1 n'ont pas pu être lus (%2). Les réglages par "
                        "défaut s'appliquent ; le fichier n'est pas effacé, il est mis de côté sous %3")
                        .arg(unread->path, unread->reason, unread->keptPath);
    }
    // Either failure, both or neither may be there: two warnings take a line each, and none leaves
    // the text empty. No signal is needed, as nothing can be bound during construction.
    _loadWarning = warnings.join(QLatin1Char('\n'));
}

void ControllerPageViewModel::dismissLoadWarning() {
    if (!_loadWarning.isEmpty()) {
        _loadWarning.clear();
        emit loadWarningChanged();
    }
}

void ControllerPageViewModel::_onState(const models::RoomStatePtr &state) {
    // This has to come first: the count below is taken from the model's rows, and would be one
    // state late otherwise.
    _runningOrder.applyState(*state);
    // The count's two texts move with it.
    if (assignIfChanged(_timerCount, static_cast<int>(_runningOrder.rowCount()))) {
        emit timerCountChanged();
        emit headerTextChanged();
        emit clearConfirmTextChanged();
    }
    const models::Chronel *current = state->currentTimer();
    // Picks one text of the current timer through a pointer to member. Without a current timer it
    // gives an empty string, so the card's title, speaker and notes clear when the selection goes.
    const auto field = [current](std::string models::Chronel::*member) {
        return current != nullptr ? QString::fromStdString(current->*member) : QString();
    };
    if (assignIfChanged(_hasCurrentTimer, current != nullptr)) {
        emit hasCurrentTimerChanged();
    }
    if (assignIfChanged(_currentTitle, field(&models::Chronel::title))) {
        emit currentTitleChanged();
    }
    if (assignIfChanged(_currentSpeaker, field(&models::Chronel::speaker))) {
        emit currentSpeakerChanged();
    }
    if (assignIfChanged(_currentNotes, field(&models::Chronel::notes))) {
        emit currentNotesChanged();
    }
}

void ControllerPageViewModel::_onServerStatus() {
    const bool running = _container.serverProvider().isRunning();
    // A stopped server's text leaves the count out, so a display that comes or goes then produces
    // the same text and no signal.
    const QString text = running
                             ? QStringLiteral("Serveur actif · ") +
                                   ScreensPanelViewModel::countText(_container.displayListProvider().count())
                             : QStringLiteral("Serveur arrêté");
    if (assignIfChanged(_serverRunning, running)) {
        emit serverRunningChanged();
    }
    if (assignIfChanged(_serverStatusText, text)) {
        emit serverStatusTextChanged();
    }
}

QString ControllerPageViewModel::headerText() const {
    return QStringLiteral("Timers (%1)").arg(_timerCount);
}

QString ControllerPageViewModel::clearConfirmText() const {
    return QStringLiteral("Êtes-vous sûr de vouloir supprimer tous les %1 timers ?\n\nCtrl+Z les rétablit.")
        .arg(_timerCount);
}

QString ControllerPageViewModel::deleteConfirmText(const QString &title) {
    return QStringLiteral("Voulez-vous vraiment supprimer \"") + title + QStringLiteral("\" ?");
}

void ControllerPageViewModel::_reportSave(const QString &error) {
    emit message(QStringLiteral("❌ Erreur lors de la sauvegarde: ") + error, QStringLiteral("error"),
                 errorMessageMs);
}

// A null editor or an editor without a result dispatches nothing. Whether the record is added or
// replaces another is decided by isEditing alone.
void ControllerPageViewModel::submitEditor(TimerEditorViewModel *editor) {
    if (editor == nullptr) {
        return;
    }
    const std::optional<models::Chronel> record = editor->result();
    if (!record) {
        return;
    }
    _edit({.kind =
               editor->isEditing() ? models::ShowCommandKind::UpdateTimer : models::ShowCommandKind::AddTimer,
           .timer = record});
}

void ControllerPageViewModel::deleteTimer(const QString &id) {
    _edit({.kind = models::ShowCommandKind::DeleteTimer, .timerId = id.toStdString()});
}

// An empty list is left without a command or a message. The success message waits for _edit to
// return true, so it never follows a refused command or a failed save.
void ControllerPageViewModel::clearAllTimers() {
    if (timerCount() == 0) {
        return;
    }
    if (!_edit({.kind = models::ShowCommandKind::ClearTimers})) {
        return;
    }
    emit message(QStringLiteral("Tous les timers ont été supprimés"), QStringLiteral("success"),
                 clearedMessageMs);
}

void ControllerPageViewModel::reorderTimers(int oldIndex, int newIndex) {
    const std::vector<models::Chronel> &timers = *_container.roomStateProvider().state()->timers;
    const int count = static_cast<int>(timers.size());
    // newIndex may equal the count, which is the gap below the last row; oldIndex may not, as it
    // has to name an existing row.
    if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) {
        // The engine refuses it, changing nothing, in its own words.
        const services::SaveResult refused = _container.roomStateProvider().reorderTimers(oldIndex, newIndex);
        _reportSave(refused.error.value_or(QString()));
        return;
    }
    // The drop names the gap between two rows; the command, the place the timer takes.
    const int position = (oldIndex < newIndex ? newIndex - 1 : newIndex) + 1;
    _edit({.kind = models::ShowCommandKind::MoveTimer,
           .timerId = timers[static_cast<std::size_t>(oldIndex)].id,
           .index = position});
}

// A save error is shown and counts as failure. A command that was not applied for another reason
// also returns false, but without a message from here.
bool ControllerPageViewModel::_edit(const models::ShowCommand &command) {
    const providers::CommandResult result = _container.showCommandDispatcherProvider().dispatch(command);
    if (result.saveError) {
        _reportSave(*result.saveError);
        return false;
    }
    return result.applied();
}

void ControllerPageViewModel::playTimer(const QString &id) {
    _container.showCommandDispatcherProvider().dispatch(
        models::ShowCommand{.kind = models::ShowCommandKind::Play, .timerId = id.toStdString()});
}

QString ControllerPageViewModel::viewerUrl() const {
    const QString url = _container.serverProvider().state().viewerUrl();
    if (url.isEmpty()) {
        logLine(lcWindow(), "ControllerPage: ❌ adresse du viewer indisponible");
    }
    return url;
}

void ControllerPageViewModel::startAutoStartAfterFirstFrame(QQuickWindow *window) {
    if (_autoStartRequested) {
        return;
    }
    // Set before either path is taken, so a second call does nothing, even when the first one had
    // no window.
    _autoStartRequested = true;
    // The settings were read with the container: one look is enough.
    if (window == nullptr) {
        _container.serverProvider().startIfAutoStart();
        return;
    }
    QPointer<ControllerPageViewModel> self(this);
    // With the threaded render loop frameSwapped is emitted on the rendering thread. Naming this
    // object as the context makes the lambda run on the object's own thread, and the single-shot
    // connection removes itself after the first frame, so later frames do not ask for a start
    // again.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [self] {
            if (self) {
                self->_container.serverProvider().startIfAutoStart();
            }
        },
        Qt::SingleShotConnection);
}

} // namespace chronel::ui
