import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The message to the speaker: its text, its colour, and the buttons that show, hide or flash it.
// While a message is on the displays the card turns red and carries the "AFFICHÉ" badge.
Pane {
    id: panel
    padding: 14

    property alias viewModel: vm
    // A narrow column: chips and buttons without their icons or labels.
    readonly property bool compact: availableWidth < 340

    MessageControlsViewModel {
        id: vm
        // Out of the text field and off the button, so the live keys work again.
        onFocusReleased: {
            // The field lets go within its scope first, or the scope would give it back.
            messageField.focus = false
            const window = panel.Window.window
            if (window && window.contentItem)
                window.contentItem.forceActiveFocus()
        }
    }


    CommandShortcuts {
        window: panel.Window.window
        handlers: {
            const all = { "togglemessage": () => vm.toggleShown() }
            // Keys 1 to 9: the presets.
            vm.presetCommands.forEach((name, index) => all[name] = () => vm.showPreset(index + 1))
            return all
        }
    }

    background: Rectangle {
        objectName: "messageCard"
        radius: 8
        color: vm.cardColor
        border.width: vm.borderWidth
        border.color: vm.borderColor
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                objectName: "messageHeaderIcon"
                name: vm.headerIcon
                color: vm.headerColor
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                objectName: "messageTitle"
                text: "Message au speaker"
                color: vm.titleColor
                font.bold: vm.messageShown
                font.pixelSize: 18
                Layout.fillWidth: true
                // On two lines in a narrow column rather than cut short.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Label {
                objectName: "shownBadge"
                visible: vm.messageShown
                text: "AFFICHÉ"
                color: "white"
                font.bold: true
                font.pixelSize: 12
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                bottomPadding: 4
                background: Rectangle {
                    radius: 4
                    color: Theme.red
                }
                Accessible.name: text
            }
        }

        TextArea {
            id: messageField
            objectName: "messageField"
            text: vm.text
            onTextChanged: vm.text = text
            placeholderText: "Entrez votre message..."
            wrapMode: TextEdit.Wrap
            leftPadding: 12
            topPadding: 14
            Layout.fillWidth: true
            // Two lines.
            Layout.preferredHeight: Math.ceil(fontMetrics.lineSpacing * 2) + topPadding + bottomPadding
            Accessible.name: "Texte du message"
            // Ctrl+Entrée shows the message typed; Entrée alone starts a new line.
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true
                    vm.show()
                }
            }
            background: OutlinedFieldFrame {
                label: "Texte du message"
                focused: messageField.activeFocus
                labelBackground: vm.cardColor
            }
            FontMetrics {
                id: fontMetrics
                font: messageField.font
            }
        }

        // Chips and buttons wrap onto a second line in a narrow column. The show's ready messages
        // follow the colours: on a line of their own, or beside the colours (then swatches) in a
        // narrow column. Pressed, or on their keys 1 to 9, they go on the displays; while they are edited, a
        // press puts one in the field and the save button puts it back.
        Flow {
            objectName: "messagePresets"
            Layout.fillWidth: true
            spacing: 8
            Label {
                // The chips carry their colour and their name: the label gives way in a narrow column.
                visible: !panel.compact
                text: "Couleur: "
                height: 32
                verticalAlignment: Text.AlignVCenter
            }
            Repeater {
                model: vm.colorChoices
                ColorButton {
                    required property var modelData
                    objectName: "colorChip_" + modelData.name
                    color: modelData.color
                    label: modelData.label
                    swatch: panel.compact
                    selected: vm.chosenColor === modelData.name
                    onClicked: vm.chooseColor(modelData.name)
                }
            }
            // The presets' own line, in a wide column (a positioner leaves out an item without height).
            Item {
                visible: !panel.compact
                width: parent.width
                height: 1
            }
            Repeater {
                model: vm.presets
                MessagePresetChip {
                    required property var modelData
                    objectName: "messagePreset_" + modelData.number
                    number: modelData.number
                    message: modelData.text
                    color: modelData.color
                    compact: panel.compact
                    editing: vm.editingPresets
                    edited: vm.editedPreset === modelData.number
                    enabled: vm.editingPresets || !vm.busy
                    onClicked: vm.editingPresets ? vm.editPreset(modelData.number) : vm.showPreset(modelData.number)
                    onRemoveRequested: vm.removePreset(modelData.number)
                }
            }
            IconTextButton {
                objectName: "savePresetButton"
                visible: vm.editingPresets || vm.presets.length === 0
                leftPadding: 8
                rightPadding: 8
                flat: true
                // The icon alone in a narrow column.
                text: panel.compact ? "" : vm.savePresetLabel
                iconName: "add"
                enabled: vm.canSavePreset
                Accessible.name: vm.savePresetLabel
                ToolTip.text: vm.savePresetLabel
                ToolTip.visible: panel.compact && hovered
                ToolTip.delay: 500
                onClicked: vm.savePreset()
            }
            IconButton {
                objectName: "editPresetsButton"
                visible: vm.presets.length > 0 || vm.editingPresets
                iconName: vm.editingPresets ? "check" : "edit"
                iconSize: 18
                implicitWidth: 32
                implicitHeight: 32
                tip: vm.editingPresets ? "Terminer la modification des préréglages" : "Modifier les préréglages"
                onClicked: vm.editingPresets = !vm.editingPresets
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            IconTextButton {
                objectName: "showMessageButton"
                leftPadding: 12
                rightPadding: 12
                text: "Afficher"
                // Text alone in a narrow column, so that the three stay on one line.
                iconName: panel.availableWidth >= 340 ? "visibility" : ""
                busy: vm.busy
                enabled: !vm.busy
                highlighted: vm.messageShown
                Material.accent: Theme.redButton
                onClicked: vm.show()
            }
            IconTextButton {
                objectName: "hideMessageButton"
                leftPadding: 12
                rightPadding: 12
                text: "Masquer"
                // Text alone in a narrow column, so that the three stay on one line.
                iconName: panel.availableWidth >= 340 ? "visibility_off" : ""
                busy: vm.busy
                enabled: !vm.busy
                onClicked: vm.hide()
            }
            IconTextButton {
                objectName: "flashMessageButton"
                leftPadding: 12
                rightPadding: 12
                text: "Flash"
                // Text alone in a narrow column, so that the three stay on one line.
                iconName: panel.availableWidth >= 340 ? "bolt" : ""
                busy: vm.busy
                enabled: !vm.busy
                onClicked: vm.flash()
            }
        }
    }
}
