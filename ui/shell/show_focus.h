#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace chronel::ui {

// Gives the keyboard back to the show once the operator is done typing, so that the show's keys
// (Space, M, B, ...) never end up in a text field: Escape leaves a text field, Tab moves on from one
// (a multi-line field never takes a tab character), and a press anywhere outside the field with
// the focus (the empty centre, the countdown, a row, the title bar) takes the focus away from it.
// A field inside a dialog keeps its dialog's own handling (Escape closes the dialog, a press on its
// background leaves the field be), apart from Tab. Declared once in the window.
class ShowFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    using QObject::QObject;

    [[nodiscard]] QQuickWindow *window() const { return _window; }
    void setWindow(QQuickWindow *window);

    // The field with the focus lets it go to the page around it, where no key is taken as text.
    static void giveFocusToShow(QQuickWindow &window);
    // Whether the item lies in a popup (a dialog, a menu).
    [[nodiscard]] static bool inPopup(const QQuickItem *item);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> _window;
};

} // namespace chronel::ui
