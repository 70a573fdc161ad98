import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The chimes the window plays at the show's moments, their volume and this machine's output.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    SoundsViewModel {
        id: vm
    }
    property alias viewModel: vm

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "bolt"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Sons"
                font.pixelSize: 18
                font.bold: true
            }
        }
        SwitchRow {
            objectName: "soundWarning"
            title: "Seuil orange"
            subtitle: "Un carillon quand le timer passe à l'orange"
            on: vm.warning
            onSwitched: value => vm.setChime("warning", value)
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "soundDanger"
            title: "Seuil rouge"
            subtitle: "Deux notes quand le timer passe au rouge"
            on: vm.danger
            onSwitched: value => vm.setChime("danger", value)
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "soundZero"
            title: "Zéro"
            subtitle: "Trois notes quand le timer arrive à zéro"
            on: vm.zero
            onSwitched: value => vm.setChime("zero", value)
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "soundOvertimeMinute"
            title: "Chaque minute de dépassement"
            subtitle: "Une note grave à +1:00, +2:00…"
            on: vm.overtimeMinute
            onSwitched: value => vm.setChime("overtime_minute", value)
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            Label {
                text: "Volume"
            }
            Slider {
                objectName: "soundVolume"
                from: 0
                to: 1
                stepSize: 0.05
                value: vm.volume
                onMoved: vm.setVolume(value)
                Accessible.name: "Volume des sons"
                Layout.fillWidth: true
            }
            Label {
                text: Math.round(vm.volume * 100) + " %"
                Layout.preferredWidth: 48
            }
        }
        RowLayout {
            spacing: 16
            Layout.fillWidth: true
            ComboBox {
                objectName: "soundOutput"
                model: vm.outputs
                currentIndex: vm.outputIndex
                onActivated: index => vm.chooseOutput(index)
                onPressedChanged: if (pressed) vm.refreshOutputs()
                Accessible.name: "Sortie audio des sons"
                Layout.fillWidth: true
            }
            Button {
                objectName: "soundTest"
                text: "Tester"
                font.capitalization: Font.MixedCase
                onClicked: vm.test()
                Accessible.name: "Tester les sons"
            }
        }
    }
}
