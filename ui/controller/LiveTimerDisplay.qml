import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// The large countdown of the current timer, redrawn ten times a second from the clock. Without a
// current timer it says so, smaller and in grey, in the countdown's place.
Label {
    id: display
    objectName: "liveTimerDisplay"
    // The countdown's size; the sentence shown without a timer takes a third of it.
    property real countdownPixelSize: 96
    readonly property alias idle: vm.idle
    LiveTimerViewModel {
        id: vm
    }
    text: vm.text
    color: vm.color
    font.family: vm.idle ? Qt.application.font.family : "monospace"
    font.bold: !vm.idle
    font.pixelSize: vm.idle ? Math.round(countdownPixelSize / 3) : countdownPixelSize
    // The same height either way, so the buttons under it never move.
    Layout.minimumHeight: countdownMetrics.lineSpacing
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.StaticText
    Accessible.name: vm.text
    FontMetrics {
        id: countdownMetrics
        font.family: "monospace"
        font.bold: true
        font.pixelSize: display.countdownPixelSize
    }
}
