import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// The viewer's address, for the displays to open.
Dialog {
    id: dialog
    property string url

    title: "Partager le viewer"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 520

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: "Ouvrez cette adresse dans un navigateur sur le réseau local :"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        TextField {
            objectName: "shareUrl"
            text: dialog.url
            readOnly: true
            selectByMouse: true
            font.family: "monospace"
            Layout.fillWidth: true
            Accessible.name: "Adresse du viewer"
        }
    }

    footer: DialogButtonBox {
        Button {
            text: "Fermer"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.close()
        }
    }
}
