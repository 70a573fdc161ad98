import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// How far the whole show has come. Drawn only when the running order has a duration to show.
Pane {
    id: panel
    visible: vm.visible
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 12

    property alias viewModel: vm

    ShowProgressViewModel {
        id: vm
    }

    ColumnLayout {
        width: parent.width
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "progressTitle"
                text: "Progression du show"
                font.pixelSize: 16
                font.bold: true
                // On two lines in a narrow column rather than cut short.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "progressTimes"
                text: vm.elapsedTotalText
                font.pixelSize: 16
                font.bold: true
                color: Theme.primary
            }
        }

        Rectangle {
            objectName: "progressTrack"
            Layout.fillWidth: true
            Layout.preferredHeight: 18
            radius: 8
            color: Theme.track
            clip: true
            Accessible.role: Accessible.ProgressBar
            Accessible.name: vm.percentText
            Rectangle {
                objectName: "progressFill"
                width: parent.width * vm.fraction
                height: parent.height
                radius: 8
                color: vm.barColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "progressPercent"
                text: vm.percentText
                font.pixelSize: 12
                color: Theme.lightGrey
                Layout.fillWidth: true
            }
            Label {
                objectName: "progressLeft"
                text: vm.leftText
                font.pixelSize: 12
                font.bold: true
                color: Theme.lightGrey
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Icon {
                name: "list"
                color: Theme.lightGrey
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Label {
                objectName: "progressCount"
                text: vm.countText
                font.pixelSize: 12
            }
            Icon {
                visible: vm.hasCurrent
                name: "play_circle"
                color: Theme.lightGrey
                Layout.leftMargin: 12
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Label {
                objectName: "progressPosition"
                visible: vm.hasCurrent
                text: vm.positionText
                font.pixelSize: 12
                font.bold: true
            }
            Item { Layout.fillWidth: true }
        }
    }
}
