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
}
