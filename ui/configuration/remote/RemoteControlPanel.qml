import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Remote control: the HTTP and OSC switches, the OSC port, the token and ready-to-paste examples.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16
    property alias regenerateDialog: regenerateDialog

    RemoteControlViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
    }

    component SectionTitle: Label {
        font.pixelSize: 14
        font.bold: true
        Layout.topMargin: 8
    }

    component Example: RowLayout {
        id: example
        property string line
        property string copyName
        signal copy()
        Layout.fillWidth: true
        spacing: 8
        Label {
            text: example.line
            font.family: "monospace"
            font.pixelSize: 12
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        Button {
            text: "Copier"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: example.copyName
            Accessible.onPressAction: clicked()
            onClicked: example.copy()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "bolt"
                color: Theme.primary
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            Label {
                text: "Télécommande"
                font.pixelSize: 16
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            text: "Pilotez le show depuis un pupitre de boutons ou un logiciel de régie. Chaque commande porte le jeton ci-dessous."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Switch {
            objectName: "httpSwitch"
            text: "Commande HTTP et WebSocket (port du serveur viewer)"
            checked: vm.httpEnabled
            Accessible.name: "Commande HTTP et WebSocket"
            onToggled: vm.setHttpEnabled(checked)
        }
        Switch {
            objectName: "oscSwitch"
            text: "Commande OSC (UDP)"
            checked: vm.oscEnabled
            Accessible.name: "Commande OSC"
            onToggled: vm.setOscEnabled(checked)
        }
        RowLayout {
            spacing: 12
            Label { text: "Port OSC" }
            TextField {
                id: portField
                objectName: "oscPortField"
                text: vm.oscPort
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 5
                Layout.preferredWidth: 100
                Accessible.name: "Port OSC"
                onEditingFinished: vm.applyOscPort(text)
            }
            Label {
                objectName: "oscStatus"
                text: vm.oscStatus
                color: vm.oscStatusColor
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Label {
            objectName: "oscPortError"
            text: vm.portError(portField.text)
            visible: text !== ""
            color: Theme.red
        }

        SectionTitle { text: "Jeton" }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Label {
                objectName: "tokenText"
                text: vm.tokenText
                font.family: "monospace"
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
                Accessible.name: vm.tokenShown ? "Jeton" : "Jeton masqué"
            }
            Button {
                objectName: "showTokenButton"
                text: vm.tokenShown ? "Masquer" : "Afficher"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: vm.tokenShown ? "Masquer le jeton" : "Afficher le jeton"
                Accessible.onPressAction: clicked()
                onClicked: vm.toggleTokenShown()
            }
            Button {
                objectName: "copyTokenButton"
                text: "Copier"
                flat: true
                font.capitalization: Font.MixedCase
                Accessible.name: "Copier le jeton"
                Accessible.onPressAction: clicked()
                onClicked: vm.copyToken()
            }
            Button {
                objectName: "regenerateTokenButton"
                text: "Régénérer"
                flat: true
                font.capitalization: Font.MixedCase
                Material.foreground: Theme.red
                Accessible.name: "Régénérer le jeton"
                Accessible.onPressAction: clicked()
                onClicked: regenerateDialog.open()
            }
        }

        SectionTitle { text: "HTTP" }
        Label {
            objectName: "httpHint"
            text: vm.httpHint
            visible: text !== ""
            color: Theme.orange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Repeater {
            model: vm.httpExamples
            Example {
                required property string modelData
                required property int index
                objectName: "httpExample_" + index
                line: modelData
                copyName: "Copier la commande HTTP " + (index + 1)
                onCopy: vm.copyHttpExample(index)
            }
        }

        SectionTitle { text: "OSC" }
        Label {
            objectName: "oscTargets"
            text: "Hôte et port : " + vm.oscTargets.join(", ")
            font.family: "monospace"
            font.pixelSize: 12
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
        }
        Repeater {
            model: vm.oscExamples
            Example {
                required property string modelData
                required property int index
                objectName: "oscExample_" + index
                line: modelData
                copyName: "Copier l'adresse OSC " + (index + 1)
                onCopy: vm.copyOscExample(index)
            }
        }

        SectionTitle { text: "Commandes refusées (10 dernières)" }
        Label {
            objectName: "noRefusal"
            visible: vm.refusals.length === 0
            text: "Aucune commande refusée"
            color: Theme.grey
        }
        Repeater {
            model: vm.refusals
            Label {
                required property string modelData
                required property int index
                objectName: "refusal_" + index
                text: modelData
                color: Theme.orange
                font.family: "monospace"
                font.pixelSize: 12
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
                Accessible.name: "Commande refusée : " + modelData
            }
        }
    }

    ConfirmDialog {
        id: regenerateDialog
        objectName: "regenerateDialog"
        title: "Régénérer le jeton ?"
        text: "L'ancien jeton cesse aussitôt de fonctionner : chaque pupitre et chaque logiciel de régie devra recevoir le nouveau."
        confirmText: "Régénérer"
        onConfirmed: vm.regenerateToken()
    }
}
