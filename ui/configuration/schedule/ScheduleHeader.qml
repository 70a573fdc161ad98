import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// The time of day, the projected end of the show and, with a planned start, how it stands against
// the plan; the two last one above the other, so the header keeps its room at the window's
// minimum width.
RowLayout {
    objectName: "scheduleHeader"
    spacing: 12

    ScheduleViewModel {
        id: vm
    }
    property alias viewModel: vm

    Label {
        objectName: "timeOfDayText"
        text: vm.timeOfDay
        font.family: "monospace"
        font.bold: true
        font.pixelSize: 18
        Accessible.name: "Heure : " + text
    }
    ColumnLayout {
        spacing: 0
        // A layout in a layout fills the row by default: empty, it would push the clock aside.
        Layout.fillWidth: false
        Label {
            objectName: "projectedEndText"
            text: vm.projectedEnd
            visible: text !== ""
            font.pixelSize: 13
            Accessible.name: text
        }
        Label {
            objectName: "planDifferenceText"
            text: vm.planDifference
            visible: text !== ""
            font.pixelSize: 13
            font.bold: true
            color: vm.late ? Theme.orange : Theme.green
            Accessible.name: text
        }
    }
    // While the show runs on the clock: said in the header, with the way to take over.
    Rectangle {
        objectName: "onTheClockChip"
        visible: vm.onTheClock
        radius: height / 2
        color: Theme.primary
        implicitHeight: chipRow.implicitHeight + 4
        implicitWidth: chipRow.implicitWidth + 16
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Label {
                text: "À l'heure"
                font.bold: true
                font.pixelSize: 13
                color: "white"
            }
            ToolButton {
                objectName: "takeOverButton"
                text: "Reprendre la main"
                font.pixelSize: 12
                font.capitalization: Font.MixedCase
                implicitHeight: 28
                Accessible.name: "Reprendre la main : le spectacle n'est plus à l'heure"
                Accessible.onPressAction: clicked()
                onClicked: vm.setOnTheClock(false)
            }
        }
    }
}
