import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The viewer server: its state, its address, start and stop.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 1
    padding: 16

    ServerControlsViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        RowLayout {
            spacing: 8
            Icon {
                name: "dns"
                color: vm.running ? Theme.green : Theme.grey
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Serveur viewer"
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "serverUrl"
            text: vm.running ? vm.viewerUrl : "Les écrans suivent le spectacle une fois le serveur démarré."
            color: vm.running ? Theme.text : Theme.lightGrey
            font.family: vm.running ? "monospace" : font.family
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        IconTextButton {
            objectName: "serverStartStopButton"
            text: vm.running ? "Arrêter le serveur" : "Démarrer le serveur"
            iconName: vm.running ? "pause" : "play"
            highlighted: !vm.running
            onClicked: vm.running ? vm.stopServer() : vm.startServer()
        }
    }
}
