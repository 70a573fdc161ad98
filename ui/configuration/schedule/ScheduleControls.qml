import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The planned start of the show (from it each timer's planned start, the projected end against the
// plan and the delay or advance in the header) and overtime.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    ScheduleViewModel {
        id: vm
    }
    property alias viewModel: vm

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "timer"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Planning"
                font.pixelSize: 18
                font.bold: true
            }
        }
        Label {
            text: "Heure de début prévue du spectacle (HH:MM), vide s'il n'y en a pas"
            color: Theme.lightGrey
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            TextField {
                id: plannedStartField
                objectName: "plannedStartField"
                text: vm.plannedStart
                placeholderText: "HH:MM"
                inputMethodHints: Qt.ImhPreferNumbers
                validator: RegularExpressionValidator { regularExpression: /^([01][0-9]|2[0-3]):[0-5][0-9]$|^$/ }
                leftPadding: 12
                Layout.preferredWidth: 160
                Accessible.name: "Début prévu"
                background: OutlinedFieldFrame {
                    label: "Début prévu"
                    focused: plannedStartField.activeFocus
                }
                onEditingFinished: vm.setPlannedStart(text)
            }
            Button {
                objectName: "clearPlannedStartButton"
                text: "Effacer"
                enabled: vm.plannedStart !== ""
                font.capitalization: Font.MixedCase
                Accessible.name: "Effacer le début prévu"
                onClicked: {
                    vm.setPlannedStart("")
                    plannedStartField.text = ""
                }
            }
        }

        SwitchRow {
            objectName: "overtimeRow"
            title: "Dépassement"
            subtitle: "Sans enchaînement automatique, le timer continue après zéro (+MM:SS)"
            iconName: vm.overtimeIcon
            iconColor: vm.overtimeColor
            on: vm.overtime
            onSwitched: value => vm.setOvertime(value)
            Layout.fillWidth: true
            Layout.topMargin: 8
        }
        SwitchRow {
            objectName: "onTheClockRow"
            title: "À l'heure"
            subtitle: "Chaque timer démarre seul à son début fixe ou, avec un début prévu, à son heure prévue"
            iconName: "bolt"
            iconColor: vm.onTheClock ? Theme.primary : Theme.grey
            on: vm.onTheClock
            onSwitched: value => vm.setOnTheClock(value)
            Layout.fillWidth: true
            Layout.topMargin: 8
        }
    }
}
