#include "ui/widgets/keyboard_shortcuts.h"

namespace chronel::ui {

bool KeyboardShortcuts::allowedWithFocusOn(const QObject *focusItem) {
    if (focusItem == nullptr) {
        return true;
    }
    // TextField and TextArea derive from these two.
    return !focusItem->inherits("QQuickTextInput") && !focusItem->inherits("QQuickTextEdit");
}

} // namespace chronel::ui
