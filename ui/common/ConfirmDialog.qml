import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Chronel.Ui

// A modal question with "Annuler" and a confirming button, red unless told otherwise. Dismissing it
// counts as no.
Dialog {
    id: dialog
    property string text
    property string confirmText
    property color confirmColor: Theme.redButton
    signal confirmed()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 480
    closePolicy: Popup.CloseOnEscape

    Label {
        objectName: "confirmText"
        width: dialog.availableWidth
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "cancelButton"
            text: "Annuler"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.reject()
        }
        Button {
            objectName: "confirmButton"
            text: dialog.confirmText
            highlighted: true
            Material.accent: dialog.confirmColor
            Material.foreground: "white"
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
