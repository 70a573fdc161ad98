/*
 * Builds the rows of the help sheet from the command table, and decides from the focused item's
 * class whether the operator's keys may act. Both functions are static and keep nothing between
 * calls.
 */
#include "ui/controller/keyboard_shortcuts.h"

#include "models/commands/command_table.h"

#include <QVariantMap>

#include <utility>

namespace chronel::ui {

QVariantList KeyboardShortcuts::sheet() {
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), qsizetype(view.size()));
    };
    QVariantList list;
    bool presetsListed = false;
    for (const models::ShowCommandRow &row : models::commandTable()) {
        if (row.key.empty()) {
            continue;
        }
        // The nine preset keys take one line, where the first of them stands.
        if (models::presetNumber(row.kind)) {
            // exchange sets the flag and returns its former value: the first preset row adds the
            // shared line, and the later ones find true and add nothing.
            if (!std::exchange(presetsListed, true)) {
                list.append(QVariantMap{
                    {QStringLiteral("keys"), QStringLiteral("1 … 9")},
                    {QStringLiteral("action"), QStringLiteral("Afficher le message préréglé de ce numéro")}});
            }
            continue;
        }
        list.append(QVariantMap{{QStringLiteral("keys"), text(row.keyText)},
                                {QStringLiteral("action"), text(row.label)}});
    }
    return list;
}

// inherits compares class names along the meta-object chain, which avoids including Qt's private
// headers. No focused item means that no text is being typed.
bool KeyboardShortcuts::allowedWithFocusOn(const QObject *focusItem) {
    if (focusItem == nullptr) {
        return true;
    }
    // TextField and TextArea derive from these two.
    return !focusItem->inherits("QQuickTextInput") && !focusItem->inherits("QQuickTextEdit");
}

} // namespace chronel::ui
