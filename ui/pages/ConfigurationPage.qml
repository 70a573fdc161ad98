import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

Page {
    id: page
    objectName: "configurationPage"
    title: "Configuration"
    background: Rectangle { color: Theme.background }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            IconButton {
                objectName: "backButton"
                iconName: "arrow_back"
                tip: "Retour"
                onClicked: page.StackView.view.pop()
            }
            Label {
                text: page.title
                font.pixelSize: 20
                Layout.fillWidth: true
            }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 16

            RemoteControlPanel {
                objectName: "remoteControlPanel"
                Layout.fillWidth: true
                Layout.margins: 16
            }
        }
    }
}
