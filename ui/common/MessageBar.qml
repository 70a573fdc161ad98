import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The window's transient message: green for success, orange for a warning or a cancellation, red
// for an error, blue-grey for a notice. It stands above any open dialog, and a new message
// replaces the one shown. A notice may carry one action ("Annuler"): its button calls actionHandler.
Popup {
    id: bar
    property string kind: "success"
    property alias text: label.text
    property string actionText: ""
    property var actionHandler: null

    function show(message, messageKind, durationMs, action, handler) {
        label.text = message
        kind = messageKind
        actionText = action ? action : ""
        actionHandler = handler ? handler : null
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

    contentItem: RowLayout {
        spacing: 16
        Label {
            id: label
            objectName: "messageBarText"
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 15
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Button {
            objectName: "messageBarAction"
            visible: bar.actionText !== ""
            text: bar.actionText
            flat: true
            Material.foreground: Theme.primary
            font.bold: true
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: {
                const handler = bar.actionHandler
                bar.close()
                if (handler)
                    handler()
            }
        }
    }

    Timer {
        id: hideTimer
        onTriggered: bar.close()
    }
}
