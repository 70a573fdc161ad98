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

    // The panels one under the other, full width, scrolling when they outgrow the window.
    ScrollView {
        id: scroller
        objectName: "configurationScroller"
        anchors.fill: parent
        contentWidth: availableWidth
        contentHeight: column.implicitHeight + 32
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: column
            width: scroller.availableWidth - 32
            x: 16
            y: 16
            spacing: 16

            ScheduleControls {
                objectName: "scheduleControls"
                Layout.fillWidth: true
            }
            TimeCodeControls {
                Layout.fillWidth: true
            }
            SoundsPanel {
                objectName: "soundsPanel"
                Layout.fillWidth: true
            }
            ViewerCustomizationControls {
                Layout.fillWidth: true
            }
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
            AccessPanel {
                objectName: "accessPanel"
                Layout.fillWidth: true
            }
            AutomationsPanel {
                objectName: "automationsPanel"
                Layout.fillWidth: true
            }
            BrokerPanel {
                objectName: "brokerPanel"
                Layout.fillWidth: true
            }
        }
    }
}
