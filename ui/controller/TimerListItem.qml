import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// One row of the running order, the list's delegate. It marks the current timer, not whether it
// runs, and can be dragged up or down to another place.
ItemDelegate {
    id: row
    required property int index
    required property string timerId
    required property string title
    required property string speakerLine
    required property string durationLine
    required property string plannedStartLine
    required property string warnYellowText
    required property string warnRedText
    required property bool isCurrent
    signal play()
    signal edit()
    signal remove()
    // Let go after a drag, with its centre where it was in its parent; the row is back in place.
    signal dropped(real centreY)

    highlighted: isCurrent
    padding: 12
    z: dragHandler.active ? 10 : 0
    opacity: dragHandler.active ? 0.85 : 1
    Accessible.name: title

    DragHandler {
        id: dragHandler
        xAxis.enabled: false
        property real restingY
        onActiveChanged: {
            if (active) {
                restingY = row.y
                return
            }
            const centreY = row.y + row.height / 2
            row.y = restingY
            row.dropped(centreY)
        }
    }

    background: Rectangle {
        radius: 8
        color: row.isCurrent ? Theme.withAlpha(Theme.primary, 0.2) : (row.down ? Qt.lighter(Theme.surface, 1.3) : Theme.surface)
    }

    contentItem: RowLayout {
        spacing: 16
        Icon {
            name: "timer"
            color: Theme.lightGrey
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                text: row.title
                font.bold: true
                font.pixelSize: 16
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "rowSpeaker"
                text: row.speakerLine
                visible: text !== ""
                color: Theme.lightGrey
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                objectName: "rowDuration"
                text: row.durationLine
                color: Theme.lightGrey
            }
            Label {
                objectName: "rowPlannedStart"
                text: row.plannedStartLine
                visible: text !== ""
                color: Theme.lightGrey
            }
            RowLayout {
                spacing: 4
                Icon {
                    name: "warning"
                    color: Theme.yellow
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Label {
                    text: row.warnYellowText
                    color: Theme.lightGrey
                    Layout.rightMargin: 12
                }
                Icon {
                    name: "warning"
                    color: Theme.red
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Label {
                    text: row.warnRedText
                    color: Theme.lightGrey
                }
            }
        }
        IconButton {
            objectName: "playButton"
            iconName: "play_circle"
            iconSize: 32
            iconColor: row.isCurrent ? Theme.green : Theme.text
            tip: "Lancer ce timer"
            onClicked: row.play()
        }
        IconButton {
            objectName: "editButton"
            iconName: "edit"
            tip: "Éditer"
            onClicked: row.edit()
        }
        IconButton {
            objectName: "deleteButton"
            iconName: "delete"
            iconColor: Theme.red
            tip: "Supprimer"
            onClicked: row.remove()
        }
    }
}
