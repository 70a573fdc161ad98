import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The viewer's address for the displays: as text to copy, as a QR code to scan, and with the
// page's options.
Dialog {
    id: dialog
    property alias url: vm.url
    property alias viewModel: vm

    title: "Partager le Viewer"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: 440
    height: Overlay.overlay ? Math.min(implicitHeight, Overlay.overlay.height - 40) : implicitHeight

    ShareDialogViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = dialog.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
    }

    contentItem: Flickable {
        id: scroller
        implicitHeight: content.implicitHeight
        contentHeight: content.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            width: scroller.width
            spacing: 12

            TabBar {
                objectName: "shareViews"
                Layout.fillWidth: true
                currentIndex: vm.viewIndex
                onCurrentIndexChanged: vm.viewIndex = currentIndex
                Accessible.name: "Vue partagée"
                Repeater {
                    model: vm.viewNames
                    TabButton {
                        required property string modelData
                        required property int index
                        objectName: "shareView" + index
                        text: modelData
                        font.capitalization: Font.MixedCase
                        Accessible.name: "Vue " + modelData
                    }
                }
            }

            Pane {
                Layout.fillWidth: true
                Material.background: Theme.surface
                Material.elevation: 0
                padding: 12
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    TextEdit {
                        objectName: "shareUrl"
                        text: vm.viewUrl
                        readOnly: true
                        selectByMouse: true
                        color: Theme.text
                        selectionColor: Theme.primary
                        font.family: "monospace"
                        font.pixelSize: 15
                        wrapMode: TextEdit.WrapAnywhere
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Adresse du viewer"
                    }
                    IconTextButton {
                        objectName: "copyUrlButton"
                        text: "Copier l'URL"
                        iconName: "content_copy"
                        onClicked: vm.copyUrl()
                    }
                }
            }

            Pane {
                Layout.fillWidth: true
                Material.background: Theme.surface
                Material.elevation: 0
                padding: 12
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    Label {
                        text: "Scannez avec un smartphone"
                        Layout.alignment: Qt.AlignHCenter
                    }
                    QrCode {
                        objectName: "qrCode"
                        text: vm.viewUrl
                        margin: 10
                        Layout.preferredWidth: 200
                        Layout.preferredHeight: 200
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "Code QR de l'adresse du viewer"
                    }
                }
            }

            Label {
                text: "Options d'URL:"
                font.bold: true
            }
            TextEdit {
                objectName: "shareOptions"
                text: vm.optionsText
                readOnly: true
                selectByMouse: true
                color: Theme.lightGrey
                selectionColor: Theme.primary
                font.family: "monospace"
                font.pixelSize: 12
                wrapMode: TextEdit.WrapAnywhere
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: "Options d'URL"
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "closeShareButton"
            text: "Fermer"
            flat: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: dialog.close()
        }
    }
}
