#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The operator's keys, as the command table gives them (models/commands/command_table.h; the
// Shortcuts themselves are CommandShortcuts.qml's): the F1 sheet of them all, and the rule that they
// never fire while a text field has the keyboard focus, where those keys belong to the text.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{keys, action}] of every keyed command, in the table's order; the preset keys 1 to 9 on
    // one line.
    Q_PROPERTY(QVariantList sheet READ sheet CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] static QVariantList sheet();
    // False when the item with the focus takes text (a text field or a text area).
    Q_INVOKABLE static bool allowedWithFocusOn(const QObject *focusItem);
};

} // namespace chronel::ui
