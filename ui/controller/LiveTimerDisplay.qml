import QtQuick
import QtQuick.Controls
import Chronel.Ui

// The large countdown of the current timer, redrawn ten times a second from the clock.
Label {
    objectName: "liveTimerDisplay"
    LiveTimerViewModel {
        id: vm
    }
    text: vm.text
    color: vm.color
    font.family: "monospace"
    font.bold: true
    font.pixelSize: 96
    horizontalAlignment: Text.AlignHCenter
    Accessible.role: Accessible.StaticText
    Accessible.name: vm.text
}
