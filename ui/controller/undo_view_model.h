#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// Undo of the running order for the whole window: after each deletion, clearing, import or edit
// a short notice with an "Annuler" action; undo() (Ctrl+Z, or the notice's button) puts the list
// back as it was before the last one.
class UndoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
public:
    static constexpr int noticeMs = 6000;
    static constexpr int undoneMessageMs = 2500;
    static constexpr int errorMessageMs = 4000;

    explicit UndoViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool canUndo() const;
    Q_INVOKABLE void undo();

signals:
    void changed();
    // The notice after an action that can be undone: its text and the action's label.
    void notice(const QString &text, const QString &actionText, int durationMs);
    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    void message(const QString &text, const QString &kind, int durationMs);

private:
    providers::Container &_container;
};

} // namespace chronel::ui
