#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The operator's keys: space starts or pauses, the arrows go to the next and previous timer, B
// blackout, M the message, + and − a minute, Ctrl+Z undo, Ctrl+Q quit, F1 the sheet of them all.
// They never fire while a text field has the keyboard focus, where those keys belong to the text.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // [{keys, action}] in the order the F1 sheet lists them.
    Q_PROPERTY(QVariantList sheet READ sheet CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] static QVariantList sheet();
    // False when the item with the focus takes text (a text field or a text area).
    Q_INVOKABLE static bool allowedWithFocusOn(const QObject *focusItem);
};

} // namespace chronel::ui
