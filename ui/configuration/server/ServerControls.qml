import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The viewer server: automatic start at launch, its state, the port to start on, the address to
// announce, start and stop, and the share dialog.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16
    // Folded, the heading alone in a slim bar.
    topPadding: collapsed ? 4 : 16
    bottomPadding: collapsed ? 4 : 16

    property alias viewModel: vm
    property alias stopDialog: stopDialog
    // Folded down to its heading; the operator's button asks for the other way.
    property bool collapsed: false
    signal collapseRequested(bool collapsed)
    property alias shareDialog: shareDialog

    ServerControlsViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
        onStopConfirmationRequested: stopDialog.open()
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: "dns"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Serveur Web"
                font.pixelSize: 18
                // On two lines in a narrow pane rather than cut short.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            IconButton {
                objectName: "serverFoldButton"
                iconName: panel.collapsed ? "expand_more" : "expand_less"
                tip: panel.collapsed ? "Déplier le serveur web" : "Replier le serveur web"
                onClicked: panel.collapseRequested(!panel.collapsed)
            }
        }

        ColumnLayout {
            objectName: "serverDetails"
            visible: !panel.collapsed
            Layout.fillWidth: true
            spacing: 12

            SwitchRow {
                objectName: "autoStart"
                Layout.fillWidth: true
                title: "Auto-démarrage"
                subtitle: "Démarrer le serveur au lancement du programme"
                iconName: "play_circle"
                on: vm.autoStart
                onSwitched: value => vm.setAutoStart(value)
            }

            Rectangle {
                objectName: "statusBox"
                Layout.fillWidth: true
                Layout.preferredHeight: statusRow.implicitHeight + 20
                radius: 8
                color: Theme.withAlpha(vm.running ? Theme.green : Theme.grey, 0.12)
                border.width: 1
                border.color: vm.running ? Theme.green : Theme.grey
                RowLayout {
                    id: statusRow
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 8
                    Label {
                        text: "État:"
                        color: Theme.grey
                    }
                    Rectangle {
                        width: 10
                        height: 10
                        radius: 5
                        color: vm.statusColor
                    }
                    Label {
                        objectName: "serverStatus"
                        text: vm.statusText
                        color: vm.statusColor
                        font.bold: true
                        Accessible.name: "État du serveur : " + text
                    }
                }
            }

            // While the server runs: the address and port the displays open, as really bound.
            Label {
                objectName: "viewerAddress"
                visible: vm.viewerAddress !== ""
                text: "Adresse des écrans : " + vm.viewerAddress
                font.bold: true
                color: Theme.green
                // Broken between words, never inside the address and its port.
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.name: text
            }

            TextField {
                id: portField
                objectName: "portField"
                text: vm.portText
                // The port in use while the server runs; it is changed once the server is stopped.
                readOnly: vm.running
                onTextEdited: vm.portText = text
                inputMethodHints: Qt.ImhDigitsOnly
                Layout.fillWidth: true
                Layout.topMargin: 8
                leftPadding: 12
                Accessible.name: "Port"
                background: OutlinedFieldFrame {
                    label: "Port"
                    focused: portField.activeFocus
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: "Interface réseau"
                    font.pixelSize: 12
                    color: Theme.lightGrey
                }
                ComboBox {
                    objectName: "interfaceBox"
                    model: vm.interfaceLabels
                    currentIndex: vm.selectedIndex
                    onActivated: index => vm.selectInterface(index)
                    Layout.fillWidth: true
                    Accessible.name: "Interface réseau"
                }
            }

            Label {
                objectName: "selectedAddress"
                visible: vm.selectedLine !== ""
                text: vm.selectedLine
                font.pixelSize: 12
                color: Theme.lightGrey
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                IconTextButton {
                    objectName: "serverToggleButton"
                    text: vm.toggleText
                    iconName: vm.toggleIcon
                    busy: vm.starting
                    enabled: !vm.starting
                    highlighted: true
                    Material.accent: vm.toggleColor
                    Layout.fillWidth: true
                    onClicked: vm.toggleServer()
                }
                IconButton {
                    objectName: "serverShareButton"
                    iconName: "share"
                    tip: "Partager le viewer"
                    enabled: vm.running
                    onClicked: {
                        shareDialog.url = vm.shareUrl()
                        shareDialog.open()
                    }
                }
            }

            // Names of the venue's the displays may open the server by; any other is refused.
            TextField {
                id: hostNamesField
                objectName: "allowedHostNamesField"
                text: vm.allowedHostNames
                placeholderText: "ex. regie.salle.example, autre.example"
                onEditingFinished: vm.setAllowedHostNames(text)
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                Layout.fillWidth: true
                Layout.topMargin: 8
                leftPadding: 12
                Accessible.name: "Autres noms de la machine"
                background: OutlinedFieldFrame {
                    label: "Autres noms de la machine"
                    focused: hostNamesField.activeFocus
                }
            }
        }
    }

    ConfirmDialog {
        id: stopDialog
        objectName: "stopServerDialog"
        title: "Arrêter le serveur ?"
        text: "Êtes-vous sûr de vouloir arrêter le serveur web ? Les viewers connectés seront déconnectés."
        confirmText: "Arrêter"
        onConfirmed: vm.stopServer()
    }

    ShareDialog {
        id: shareDialog
        objectName: "serverShareDialog"
    }
}
