import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// The time of day, the projected end of the show and, with a planned start, how it stands against
// the plan.
RowLayout {
    objectName: "scheduleHeader"
    spacing: 16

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
    Label {
        objectName: "projectedEndText"
        text: vm.projectedEnd
        visible: text !== ""
        Accessible.name: text
    }
    Label {
        objectName: "planDifferenceText"
        text: vm.planDifference
        visible: text !== ""
        font.bold: true
        color: vm.late ? Theme.orange : Theme.green
        Accessible.name: text
    }
}
