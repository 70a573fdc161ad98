#include "ui/controller/undo_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "ui/common/view_model_support.h"

#include <QTimer>

namespace chronel::ui {

UndoViewModel::UndoViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    providers::RoomStateNotifier &engine = _container.roomStateProvider();
    connect(&engine, &providers::RoomStateNotifier::undoRemembered, this, [this](const QString &label) {
        emit changed();
        // After the action's own message (an import's result, say), which it replaces: the bar
        // then says what was done and offers to undo it.
        QTimer::singleShot(0, this,
                           [this, label] { emit notice(label, QStringLiteral("Annuler"), noticeMs); });
    });
    connect(&engine, &providers::RoomStateNotifier::undone, this, &UndoViewModel::changed);
}

bool UndoViewModel::canUndo() const {
    return _container.roomStateProvider().canUndo();
}

void UndoViewModel::undo() {
    providers::RoomStateNotifier &engine = _container.roomStateProvider();
    if (!engine.canUndo()) {
        emit message(QStringLiteral("Rien à annuler"), QStringLiteral("warning"), undoneMessageMs);
        return;
    }
    const QString label = engine.undoLabel();
    const providers::CommandResult result =
        _container.showCommandDispatcherProvider().dispatch(models::ShowCommandKind::Undo);
    if (result.saveError) {
        emit message(QStringLiteral("❌ Erreur lors de la sauvegarde: ") + *result.saveError,
                     QStringLiteral("error"), errorMessageMs);
        return;
    }
    emit message(QStringLiteral("Annulé : ") + label, QStringLiteral("success"), undoneMessageMs);
}

} // namespace chronel::ui
