#include "ui/shell/show_focus.h"

#include "ui/controller/keyboard_shortcuts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>

namespace chronel::ui {

void ShowFocus::setWindow(QQuickWindow *window) {
    if (window == _window) {
        return;
    }
    if (_window) {
        _window->removeEventFilter(this);
    }
    _window = window;
    if (_window) {
        _window->installEventFilter(this);
    }
    emit windowChanged();
}

void ShowFocus::giveFocusToShow(QQuickWindow &window) {
    // The field gives up its focus within its scope, or the scope would hand it straight back; the
    // focus then rests on the scope around it, which takes no text.
    if (QQuickItem *field = window.activeFocusItem(); field != nullptr) {
        field->setFocus(false, Qt::OtherFocusReason);
    }
    if (!KeyboardShortcuts::allowedWithFocusOn(window.activeFocusItem())) {
        window.contentItem()->forceActiveFocus(Qt::OtherFocusReason);
    }
}

bool ShowFocus::inPopup(const QQuickItem *item) {
    for (const QQuickItem *up = item; up != nullptr; up = up->parentItem()) {
        if (up->inherits("QQuickPopupItem") || up->inherits("QQuickOverlay")) {
            return true;
        }
    }
    return false;
}

bool ShowFocus::eventFilter(QObject *watched, QEvent *event) {
    if (watched != _window || _window == nullptr) {
        return false;
    }
    QQuickItem *field = _window->activeFocusItem();
    // The keys' own rule says which items take text.
    if (KeyboardShortcuts::allowedWithFocusOn(field)) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && !inPopup(field)) {
            giveFocusToShow(*_window);
            return true;
        }
        // A single-line field moves on by itself; a text area would type a tab.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab && field->inherits("QQuickTextEdit")) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            QQuickItem *next = field->nextItemInFocusChain(forward);
            if (next != nullptr && next != field) {
                next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            } else {
                giveFocusToShow(*_window);
            }
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        // Let go before the press is delivered: a field or a button under it still takes the focus.
        if (!inPopup(field) && !field->contains(field->mapFromScene(press->scenePosition()))) {
            giveFocusToShow(*_window);
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace chronel::ui
