/*
 * Joins the command table to the room state so that QML can bind keys to commands. Each new state
 * runs the availability rule of every keyed row and announces the result only when the whole map
 * differs from the last one. The fixed part of a row, its name and key, comes from keysFor, which
 * needs no state and no instance.
 */
#include "ui/controller/command_shortcuts_view_model.h"

#include "models/commands/command_table.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

CommandShortcutsViewModel::CommandShortcutsViewModel(QObject *parent) : QObject(parent) {
    providers::RoomStateNotifier &engine = programContainer().roomStateProvider();
    connect(&engine, &providers::RoomStateNotifier::stateChanged, this, &CommandShortcutsViewModel::_onState);
    _onState(engine.state());
}

void CommandShortcutsViewModel::_onState(const models::RoomStatePtr &state) {
    QVariantMap available;
    for (const models::ShowCommandRow &row : models::commandTable()) {
        if (!row.key.empty()) {
            available.insert(QString::fromUtf8(row.name.data(), qsizetype(row.name.size())),
                             row.available(*state));
        }
    }
    // Timecode frames and the like leave every rule as it was: no binding re-evaluates.
    if (available != _available) {
        _available = std::move(available);
        emit availableChanged();
    }
}

// Walks the table and not the names: a name that is unknown or has no key is left out, and one
// given twice still yields a single entry.
QVariantList CommandShortcutsViewModel::keysFor(const QStringList &names) {
    const auto text = [](std::string_view view) {
        return QString::fromUtf8(view.data(), qsizetype(view.size()));
    };
    QVariantList keys;
    for (const models::ShowCommandRow &row : models::commandTable()) {
        if (!row.key.empty() && names.contains(text(row.name))) {
            keys.append(QVariantMap{{QStringLiteral("name"), text(row.name)},
                                    {QStringLiteral("sequence"), text(row.key)},
                                    {QStringLiteral("objectName"), text(row.shortcutName)}});
        }
    }
    return keys;
}

} // namespace chronel::ui
