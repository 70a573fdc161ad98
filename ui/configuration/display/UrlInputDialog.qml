import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Asks for the address of an image. "Valider" gives the field's text; "Annuler", Escape or a click
// outside give nothing.
Dialog {
    id: dialog
    property string hint
    // The field starts with it; empty when there is none.
    property string initialAddress
    signal submitted(string address)

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 520
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function ask(address) {
        initialAddress = address
        open()
    }

    // A fresh text at every opening: nothing typed last time stays.
    onAboutToShow: field.text = initialAddress
    onOpened: field.forceActiveFocus()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 12

        TextField {
            id: field
            objectName: "urlField"
            placeholderText: dialog.hint
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            leftPadding: 12
            topPadding: 14
            Layout.fillWidth: true
            Accessible.name: "URL de l'image"
            background: OutlinedFieldFrame {
                label: "URL de l'image"
                focused: field.activeFocus
                labelBackground: dialog.Material.dialogColor
            }
            onAccepted: validateButton.clicked()
        }
        Label {
            text: "L'image doit être accessible publiquement sur internet."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            text: "Exemples:"
            font.bold: true
        }
        Label {
            text: "• https://i.imgur.com/exemple.png"
            color: Theme.lightGrey
            font.family: "monospace"
        }
        Label {
            text: "• https://www.example.com/images/logo.png"
            color: Theme.lightGrey
            font.family: "monospace"
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "cancelUrlButton"
            text: "Annuler"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.reject()
        }
        Button {
            id: validateButton
            objectName: "validateUrlButton"
            text: "Valider"
            highlighted: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                const address = field.text
                dialog.close()
                dialog.submitted(address)
            }
        }
    }
}
