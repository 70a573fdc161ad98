/*
 * Supplies the rows of the shortcut list and decides from the focused item whether the shortcuts
 * may act. Both methods are static and keep no state. The rows are text only and bind no key, so a
 * changed binding needs its row changed by hand.
 */
#include "ui/controller/keyboard_shortcuts.h"

#include <QVariantMap>

namespace chronel::ui {

QVariantList KeyboardShortcuts::sheet() {
    static const char *const rows[][2] = {
        {"Espace", "Démarrer ou mettre en pause le timer courant"},
        {"→", "Timer suivant"},
        {"←", "Timer précédent"},
        {"+", "Ajouter une minute"},
        {"−", "Retirer une minute"},
        {"B", "Blackout des écrans (activer ou désactiver)"},
        {"M", "Afficher ou masquer le message au speaker"},
        {"Ctrl+Z", "Annuler la dernière suppression, vidange, importation ou modification"},
        {"Ctrl+Q", "Quitter (après confirmation)"},
        {"F1", "Cette liste des raccourcis"},
    };
    QVariantList list;
    for (const auto &row : rows) {
        // The literals hold arrows, a minus sign and accented letters, hence the decoding from
        // UTF-8.
        list.append(QVariantMap{{QStringLiteral("keys"), QString::fromUtf8(row[0])},
                                {QStringLiteral("action"), QString::fromUtf8(row[1])}});
    }
    return list;
}

bool KeyboardShortcuts::allowedWithFocusOn(const QObject *focusItem) {
    // With no focused item, no text can be waiting for the key.
    if (focusItem == nullptr) {
        return true;
    }
    // TextField and TextArea derive from these two.
    return !focusItem->inherits("QQuickTextInput") && !focusItem->inherits("QQuickTextEdit");
}

} // namespace chronel::ui
