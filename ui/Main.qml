import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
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
