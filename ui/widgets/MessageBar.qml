import QtQuick
import QtQuick.Controls
import Chronel.Ui

// The window's transient message: green for success, orange for a warning or a cancellation, red
// for an error. It stands above any open dialog, and a new message replaces the one shown.
Popup {
    id: bar
    property string kind: "success"
    property alias text: label.text

    function show(message, messageKind, durationMs) {
        label.text = message
        kind = messageKind
        hideTimer.interval = durationMs > 0 ? durationMs : 4000
        hideTimer.restart()
        open()
    }

    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    padding: 14
    leftPadding: 24
    rightPadding: 24
    enter: null
    exit: null

    background: Rectangle {
        color: Theme.messageColor(bar.kind)
    }

    contentItem: Label {
        id: label
        objectName: "messageBarText"
        wrapMode: Text.Wrap
        color: "white"
        font.pixelSize: 15
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Timer {
        id: hideTimer
        onTriggered: bar.close()
    }
}
