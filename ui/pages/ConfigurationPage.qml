import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// The second page: the panels that set the show up rather than run it, one under the other.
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

    Flickable {
        id: scroller
        objectName: "configurationScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 16

            ExportImportControls {
                objectName: "exportImportControls"
                Layout.fillWidth: true
            }

            TimerExportImportWidget {
                objectName: "timerExportImportWidget"
                Layout.fillWidth: true
            }

            RemoteControlPanel {
                objectName: "remoteControlPanel"
                Layout.fillWidth: true
            }
        }
    }
}
