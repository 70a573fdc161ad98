import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// A note from the stage: who sent it and when, what it says, a short pulse as it comes in, and
// the operator's "Vu", which the sender's page shows as "Vu par la régie".
Rectangle {
    id: bar
    objectName: "talkbackBar"
    // The day's notes, opened from the bar.
    readonly property alias historyPopup: history

    TalkbackBarViewModel {
        id: vm
        onArrived: pulse.restart()
    }

    visible: vm.shown
    Layout.fillWidth: true
    Layout.preferredHeight: visible ? barRow.implicitHeight + 16 : 0
    color: Theme.withAlpha(Theme.primary, 0.22)
    border.color: Theme.primary
    border.width: 1

    SequentialAnimation {
        id: pulse
        loops: 2
        ColorAnimation { target: bar; property: "color"; to: Theme.withAlpha(Theme.primary, 0.6); duration: 220 }
        ColorAnimation { target: bar; property: "color"; to: Theme.withAlpha(Theme.primary, 0.22); duration: 380 }
    }

    RowLayout {
        id: barRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12
        Label {
            objectName: "talkbackSender"
            text: vm.sender + " · " + vm.timeText
            color: Theme.lightGrey
            font.pixelSize: 14
        }
        Label {
            objectName: "talkbackText"
            // Plain text: what a page sends never becomes markup here.
            textFormat: Text.PlainText
            text: vm.text
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: "Note du plateau, " + vm.sender + " à " + vm.timeText + " : " + vm.text
        }
        Label {
            objectName: "talkbackWaiting"
            visible: vm.waitingText !== ""
            text: vm.waitingText
            color: Theme.lightGrey
            font.pixelSize: 13
        }
        Button {
            objectName: "talkbackHistoryButton"
            text: "Notes du jour"
            flat: true
            font.capitalization: Font.MixedCase
            Accessible.name: "Notes du plateau de la journée"
            onClicked: history.open()
        }
        Button {
            objectName: "talkbackAcknowledgeButton"
            text: "Vu"
            highlighted: true
            font.capitalization: Font.MixedCase
            Accessible.name: "Marquer la note comme vue"
            onClicked: vm.acknowledge()
        }
    }

    Popup {
        id: history
        objectName: "talkbackHistory"
        y: bar.height
        x: bar.width - width - 8
        width: Math.min(520, bar.width - 16)
        height: Math.min(360, list.contentHeight + 24)
        ListView {
            id: list
            anchors.fill: parent
            clip: true
            model: vm.history
            delegate: Label {
                required property string modelData
                width: ListView.view.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                padding: 4
                Accessible.name: modelData
            }
        }
    }
}
