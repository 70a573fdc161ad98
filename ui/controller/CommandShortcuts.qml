import QtQuick
import QtQml
import Chronel.Ui

// The window's keys, made from the command table: one Shortcut for each keyed command named in
// `handlers` (command name → what the panel does for it), with the table's key and objectName. A
// key works while its command's rule holds in the show's state, its gate (if any) is open, and no
// text field has the focus. Not an item: it takes no place in the panel that declares it.
Instantiator {
    id: root
    // {"toggle": () => vm.togglePlay(), ...}
    property var handlers: ({})
    // Extra conditions, by command name: a panel's busy period.
    property var gates: ({})
    // The window the keys belong to, for the focus rule.
    property Window window: null
    readonly property bool allowed: KeyboardShortcuts.allowedWithFocusOn(window ? window.activeFocusItem : null)
    readonly property CommandShortcutsViewModel viewModel: CommandShortcutsViewModel {}

    model: viewModel.keysFor(Object.keys(handlers))
    Shortcut {
        required property var modelData
        objectName: modelData.objectName
        sequence: modelData.sequence
        context: Qt.WindowShortcut
        enabled: root.allowed && root.viewModel.available[modelData.name] === true
                 && root.gates[modelData.name] !== false
        onActivated: root.handlers[modelData.name]()
    }
}
