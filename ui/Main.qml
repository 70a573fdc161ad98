import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The application's root view: the dark window, the page stack with the controller page at home,
// the message bar, and the confirmation before closing.
ApplicationWindow {
    id: app
    objectName: "chronelApp"
    title: "Chronel"
    width: 1400
    height: 900
    minimumWidth: 1000
    minimumHeight: 600
    color: Theme.background
    visible: false

    Material.theme: Material.Dark
    Material.primary: Theme.surface
    Material.accent: Theme.primary
    Material.background: Theme.background
    font.capitalization: Font.MixedCase

    property bool closeConfirmed: false
    property alias closeDialog: closeDialog
    property alias messageBar: messageBar
    property alias shortcutsSheet: shortcutsSheet
    property alias undoViewModel: undoVm

    // A transient bar at the bottom of the window; kind is "success", "warning" or "error".
    function showMessage(text, kind, durationMs) {
        messageBar.show(text, kind, durationMs)
    }

    onClosing: close => {
        if (closeConfirmed)
            return
        close.accepted = false
        closeDialog.open()
    }

    UndoViewModel {
        id: undoVm
        onNotice: (text, actionText, durationMs) => messageBar.show(text, "info", durationMs, actionText,
                                                                   () => undoVm.undo())
        onMessage: (text, kind, durationMs) => app.showMessage(text, kind, durationMs)
    }


    // Escape, Tab or a press outside a text field give the keys back to the show.
    ShowFocus {
        window: app
    }

    CommandShortcuts {
        window: app
        handlers: ({
            "undo": () => undoVm.undo(),
            "redo": () => undoVm.redo(),
            "quit": () => app.close(),
            "help": () => shortcutsSheet.open()
        })
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        initialItem: ControllerPage {}
    }

    MessageBar {
        id: messageBar
        objectName: "messageBar"
    }

    // F1: every key of the window.
    Dialog {
        id: shortcutsSheet
        objectName: "shortcutsSheet"
        title: "Raccourcis clavier"
        modal: true
        anchors.centerIn: Overlay.overlay
        footer: DialogButtonBox {
            alignment: Qt.AlignRight
            Button {
                objectName: "closeShortcutsButton"
                text: "Fermer"
                flat: true
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: shortcutsSheet.close()
            }
        }
        ColumnLayout {
            spacing: 8
            Repeater {
                model: KeyboardShortcuts.sheet
                RowLayout {
                    required property var modelData
                    spacing: 16
                    Label {
                        text: modelData.keys
                        font.bold: true
                        Layout.preferredWidth: 80
                    }
                    Label {
                        text: modelData.action
                        Accessible.name: modelData.keys + " : " + text
                    }
                }
            }
            Label {
                text: "Les raccourcis ne s'appliquent pas pendant la saisie dans un champ de texte."
                color: Theme.lightGrey
                font.pixelSize: 12
                Layout.topMargin: 8
            }
        }
    }

    ConfirmDialog {
        id: closeDialog
        objectName: "closeDialog"
        title: "Confirmer la fermeture"
        text: "Êtes-vous sûr de vouloir fermer l'application ?\n\nLe serveur et tous les timers en cours seront arrêtés."
        confirmText: "Fermer"
        closePolicy: Popup.NoAutoClose
        onConfirmed: {
            app.closeConfirmed = true
            WindowShell.closeWindow()
        }
    }
}
