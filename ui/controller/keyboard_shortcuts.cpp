#include "ui/controller/keyboard_shortcuts.h"

#include "models/commands/command_table.h"

#include <QVariantMap>

namespace chronel::ui {

QVariantList KeyboardShortcuts::sheet() {
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), qsizetype(view.size()));
    };
    QVariantList list;
    for (const models::ShowCommandRow &row : models::commandTable()) {
        if (!row.key.empty()) {
            list.append(QVariantMap{{QStringLiteral("keys"), text(row.keyText)},
                                    {QStringLiteral("action"), text(row.label)}});
        }
    }
    return list;
}

bool KeyboardShortcuts::allowedWithFocusOn(const QObject *focusItem) {
    if (focusItem == nullptr) {
        return true;
    }
    // TextField and TextArea derive from these two.
    return !focusItem->inherits("QQuickTextInput") && !focusItem->inherits("QQuickTextEdit");
}

} // namespace chronel::ui
