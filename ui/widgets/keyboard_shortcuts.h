#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The live operator's keys: space starts or pauses, the arrows go to the next and previous timer.
// They never fire while a text field has the keyboard focus, where those keys belong to the text.
class KeyboardShortcuts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // False when the item with the focus takes text (a text field or a text area).
    Q_INVOKABLE static bool allowedWithFocusOn(const QObject *focusItem);
};

} // namespace chronel::ui
