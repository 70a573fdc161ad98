/*
 * Offers undo and redo to the window on top of the engine's own history. The engine's
 * undoRemembered, undone and redone signals lead to _refresh(), which updates the cached
 * properties. undo() and redo() each describe their direction in a Step and hand it to _take(),
 * which checks, dispatches and reports; it leaves the properties to the engine's signals.
 */
#include "ui/controller/undo_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "ui/common/notified_value.h"
#include "ui/common/view_model_support.h"

#include <QTimer>

namespace chronel::ui {

UndoViewModel::UndoViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    providers::RoomStateNotifier &engine = _container.roomStateProvider();
    // This object is the context of the connection and of the zero-delay timer, so a notice still
    // queued when it is destroyed is dropped.
    connect(&engine, &providers::RoomStateNotifier::undoRemembered, this, [this](const QString &label) {
        _refresh();
        // After the action's own message (an import's result, say), which it replaces: the bar
        // then says what was done and offers to undo it.
        QTimer::singleShot(0, this,
                           [this, label] { emit notice(label, QStringLiteral("Annuler"), noticeMs); });
    });
    connect(&engine, &providers::RoomStateNotifier::undone, this, &UndoViewModel::_refresh);
    connect(&engine, &providers::RoomStateNotifier::redone, this, &UndoViewModel::_refresh);
    _refresh();
}

void UndoViewModel::_refresh() {
    const providers::RoomStateNotifier &engine = _container.roomStateProvider();
    if (assignIfChanged(_canUndo, engine.canUndo())) {
        emit canUndoChanged();
    }
    if (assignIfChanged(_canRedo, engine.canRedo())) {
        emit canRedoChanged();
    }
    if (assignIfChanged(_redoLabel, engine.redoLabel())) {
        emit redoLabelChanged();
    }
}

void UndoViewModel::_take(const Step &step) {
    providers::RoomStateNotifier &engine = _container.roomStateProvider();
    // The step is asked of the engine itself, not of the cached flag, and with nothing to take no
    // command is sent.
    if (!(engine.*step.available)()) {
        emit message(step.nothing, QStringLiteral("warning"), undoneMessageMs);
        return;
    }
    // The label is read before the dispatch: once the step is taken, the same getter may name
    // another step or none.
    const QString label = (engine.*step.label)();
    const providers::CommandResult result = _container.showCommandDispatcherProvider().dispatch(step.command);
    // A save error replaces the success text, so one call gives exactly one message; nothing is
    // rolled back here.
    if (result.saveError) {
        emit message(QStringLiteral("❌ Erreur lors de la sauvegarde: ") + *result.saveError,
                     QStringLiteral("error"), errorMessageMs);
        return;
    }
    emit message(step.done + label, QStringLiteral("success"), undoneMessageMs);
}

void UndoViewModel::undo() {
    _take({.available = &providers::RoomStateNotifier::canUndo,
           .label = &providers::RoomStateNotifier::undoLabel,
           .command = models::ShowCommandKind::Undo,
           .nothing = QStringLiteral("Rien à annuler"),
           .done = QStringLiteral("Annulé : ")});
}

void UndoViewModel::redo() {
    _take({.available = &providers::RoomStateNotifier::canRedo,
           .label = &providers::RoomStateNotifier::redoLabel,
           .command = models::ShowCommandKind::Redo,
           .nothing = QStringLiteral("Rien à rétablir"),
           .done = QStringLiteral("Rétabli : ")});
}

} // namespace chronel::ui
