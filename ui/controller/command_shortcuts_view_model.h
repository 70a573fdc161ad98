#pragma once

#include "models/room_state.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The operator's keys as the command table (models/commands/command_table.h) gives them, for
// CommandShortcuts.qml: each key's sequence and objectName, and whether its command can run in the
// show's state.
class CommandShortcutsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Command name → whether the table's rule holds now, for every keyed command.
    Q_PROPERTY(QVariantMap available READ available NOTIFY availableChanged)
public:
    explicit CommandShortcutsViewModel(QObject *parent = nullptr);

    [[nodiscard]] QVariantMap available() const { return _available; }
    // The keyed commands among names, in the table's order: [{name, sequence, objectName}].
    Q_INVOKABLE static QVariantList keysFor(const QStringList &names);

signals:
    void availableChanged();

private:
    void _onState(const models::RoomStatePtr &state);

    QVariantMap _available;
};

} // namespace chronel::ui
