import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// Where an image comes from: a file of this computer or an address. "Annuler", Escape or a click
// outside choose nothing.
Dialog {
    id: dialog
    property string text
    signal fileChosen()
    signal urlChosen()

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 480
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Label {
        width: dialog.availableWidth
        text: dialog.text
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            objectName: "cancelSourceButton"
            text: "Annuler"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.reject()
        }
        IconTextButton {
            objectName: "fileSourceButton"
            text: "Fichier local"
            iconName: "folder"
            flat: true
            onClicked: {
                dialog.close()
                dialog.fileChosen()
            }
        }
        IconTextButton {
            objectName: "urlSourceButton"
            text: "URL"
            iconName: "link"
            flat: true
            onClicked: {
                dialog.close()
                dialog.urlChosen()
            }
        }
    }
}
