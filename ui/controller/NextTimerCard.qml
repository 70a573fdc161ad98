import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// "Ensuite": the timer GO starts, on one line under the current one: its title, then its speaker,
// duration and planned start as far as the line allows (the whole in the accessible name).
Pane {
    id: card
    objectName: "nextTimerCard"
    visible: vm.shown
    Material.elevation: 0
    Material.background: Theme.surface
    horizontalPadding: 14
    verticalPadding: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: "Ensuite : " + vm.title + (vm.details !== "" ? ", " + vm.details : "")

    NextTimerViewModel {
        id: vm
    }

    RowLayout {
        width: parent.width
        spacing: 10
        Label {
            text: "Ensuite"
            color: Theme.primary
            font.bold: true
        }
        Label {
            objectName: "nextTitle"
            text: vm.title
            color: vm.hasNext ? Theme.text : Theme.grey
            font.pixelSize: 16
            font.bold: vm.hasNext
            elide: Text.ElideRight
            Layout.fillWidth: details.text === ""
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: Math.min(implicitWidth, 80)
            Layout.preferredWidth: implicitWidth
        }
        Label {
            id: details
            objectName: "nextDetails"
            text: vm.details
            visible: text !== ""
            color: Theme.lightGrey
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 40
        }
    }
}
