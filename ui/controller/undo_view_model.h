#pragma once

#include "models/commands/show_command.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
class RoomStateNotifier;
} // namespace chronel::providers

namespace chronel::ui {

// Undo and redo of the running order for the whole window: after each change of the list a short
// notice with an "Annuler" action; undo() (Ctrl+Z, or the notice's button) reverses the last
// change alone, redo() (Ctrl+Maj+Z) does again what undo reversed.
class UndoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(QString redoLabel READ redoLabel NOTIFY redoLabelChanged)
public:
    static constexpr int noticeMs = 6000;
    static constexpr int undoneMessageMs = 2500;
    static constexpr int errorMessageMs = 4000;

    explicit UndoViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool canUndo() const { return _canUndo; }
    [[nodiscard]] bool canRedo() const { return _canRedo; }
    [[nodiscard]] QString redoLabel() const { return _redoLabel; }
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();

signals:
    void canUndoChanged();
    void canRedoChanged();
    void redoLabelChanged();
    // The notice after an action that can be undone: its text and the action's label.
    void notice(const QString &text, const QString &actionText, int durationMs);
    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    void message(const QString &text, const QString &kind, int durationMs);

private:
    // Reads the engine's steps again and notifies the properties that moved.
    void _refresh();
    // Undo or redo: the engine's reads for it, its command and the words of its messages.
    struct Step {
        bool (providers::RoomStateNotifier::*available)() const {};
        QString (providers::RoomStateNotifier::*label)() const {};
        models::ShowCommandKind command{};
        QString nothing{};
        QString done{};
    };
    void _take(const Step &step);

    providers::Container &_container;
    bool _canUndo = false;
    bool _canRedo = false;
    QString _redoLabel;
};

} // namespace chronel::ui
