import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// "Écrans": every connected display, its name (typed here, kept for the next time it connects),
// its address and options, its figures, its view and its own blackout (chosen here, over what its
// address asks for), and the button that shows its name on it.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16
    // Folded, the heading alone in a slim bar.
    topPadding: collapsed ? 4 : 16
    bottomPadding: collapsed ? 4 : 16

    property alias viewModel: vm
    // Folded down to its heading; the operator's button asks for the other way.
    property bool collapsed: false
    signal collapseRequested(bool collapsed)

    ScreensPanelViewModel {
        id: vm
        active: panel.visible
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
            Layout.fillWidth: true
            spacing: 8
            Icon {
                name: "wallpaper"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Écrans"
                font.pixelSize: 18
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "screensCount"
                text: vm.countText
                color: Theme.grey
            }
            IconButton {
                objectName: "screensFoldButton"
                iconName: panel.collapsed ? "expand_more" : "expand_less"
                tip: panel.collapsed ? "Déplier les écrans" : "Replier les écrans"
                onClicked: panel.collapseRequested(!panel.collapsed)
            }
        }

        Label {
            objectName: "screensEmpty"
            visible: vm.count === 0 && !panel.collapsed
            text: "Aucun écran connecté"
            color: Theme.grey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // A few rows at a time; a wall of displays scrolls inside the panel.
        ListView {
            id: list
            objectName: "screensList"
            visible: vm.count > 0 && !panel.collapsed
            model: vm
            spacing: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Layout.fillWidth: true
            // Never empty while there are displays, or the list would have no room to lay out its
            // first row and learn its height.
            Layout.preferredHeight: Math.min(Math.max(contentHeight, 1), 340)
            ScrollBar.vertical: ScrollBar {}

            delegate: ColumnLayout {
                id: row
                required property int index
                required property string displayId
                required property string name
                required property bool canRename
                required property string addressLine
                required property string figures
                required property string accessibleText
                required property int viewIndex
                required property bool screenBlackout
                width: ListView.view.width
                spacing: 2
                Accessible.role: Accessible.ListItem
                Accessible.name: accessibleText

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        objectName: "screenName" + row.index
                        text: row.name
                        placeholderText: row.canRename ? "Nommer cet écran" : "En attente de l'écran…"
                        enabled: row.canRename
                        maximumLength: 60
                        selectByMouse: true
                        Layout.fillWidth: true
                        Accessible.name: "Nom de l'écran " + row.addressLine
                        onEditingFinished: vm.rename(row.displayId, text)
                    }
                    IconTextButton {
                        objectName: "identifyButton" + row.index
                        text: "Identifier"
                        iconName: "visibility"
                        flat: true
                        font.capitalization: Font.MixedCase
                        Accessible.name: "Identifier l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        onClicked: vm.identify(row.displayId)
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    // Compact: the row stays a few lines high in a list of many screens.
                    ComboBox {
                        objectName: "screenView" + row.index
                        model: vm.viewChoices
                        currentIndex: row.viewIndex
                        enabled: row.canRename
                        flat: true
                        font.pixelSize: 13
                        Layout.preferredHeight: 36
                        Layout.fillWidth: true
                        Accessible.name: "Vue de l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        // The choice shows once the list has it: the binding is set again.
                        onActivated: index => {
                            vm.setView(row.displayId, index)
                            currentIndex = Qt.binding(() => row.viewIndex)
                        }
                    }
                    Switch {
                        objectName: "screenBlackout" + row.index
                        text: "Noir"
                        checked: row.screenBlackout
                        enabled: row.canRename
                        font.pixelSize: 13
                        Layout.preferredHeight: 36
                        Accessible.name: "Noir sur l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        onToggled: {
                            vm.setBlackout(row.displayId, checked)
                            checked = Qt.binding(() => row.screenBlackout)
                        }
                    }
                }
                // A message to this screen alone, over the show's.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    TextField {
                        id: ownMessage
                        objectName: "screenMessage" + row.index
                        placeholderText: "Message à cet écran"
                        maximumLength: 500
                        selectByMouse: true
                        font.pixelSize: 13
                        Layout.fillWidth: true
                        Accessible.name: "Message pour l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        onAccepted: vm.sendMessage(row.displayId, text, ownColor.currentIndex)
                    }
                    ComboBox {
                        id: ownColor
                        objectName: "screenMessageColor" + row.index
                        model: vm.messageColors
                        flat: true
                        font.pixelSize: 13
                        Layout.preferredHeight: 36
                        Layout.preferredWidth: 96
                        Accessible.name: "Couleur du message pour l'écran " + (row.name !== "" ? row.name : row.addressLine)
                    }
                    IconButton {
                        objectName: "screenMessageSend" + row.index
                        iconName: "check"
                        iconSize: 20
                        enabled: ownMessage.text.trim() !== ""
                        tip: "Envoyer le message à l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        onClicked: vm.sendMessage(row.displayId, ownMessage.text, ownColor.currentIndex)
                    }
                    IconButton {
                        objectName: "screenMessageHide" + row.index
                        iconName: "visibility_off"
                        iconSize: 20
                        tip: "Masquer le message de l'écran " + (row.name !== "" ? row.name : row.addressLine)
                        onClicked: vm.sendMessage(row.displayId, "", 0)
                    }
                }
                Label {
                    objectName: "screenAddress" + row.index
                    text: row.addressLine
                    color: Theme.grey
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "screenFigures" + row.index
                    text: row.figures
                    color: Theme.grey
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
    }
}
