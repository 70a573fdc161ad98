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
    required property string kindLine
    required property string warnYellowText
    required property string warnRedText
    required property bool isCurrent
    signal play()
    signal edit()
    signal remove()
    // Let go after a drag, with its centre where it was in its parent; the row is back in place.
    signal dropped(real centreY)

    highlighted: isCurrent
    padding: 8
    leftPadding: 12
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

    // At most three lines beside the buttons: the title (two lines when it needs them), the
    // speaker, and the duration, planned start and warnings, which wrap in a narrow column.
    readonly property bool narrow: width < 420
    contentItem: RowLayout {
        spacing: row.narrow ? 4 : 12
        Icon {
            name: "timer"
            visible: !row.narrow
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
                wrapMode: Text.Wrap
                maximumLineCount: 2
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
            Flow {
                Layout.fillWidth: true
                spacing: 12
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
                Label {
                    objectName: "rowKind"
                    text: row.kindLine
                    visible: text !== ""
                    color: Theme.primary
                }
                Row {
                    spacing: 4
                    Icon {
                        name: "warning"
                        color: Theme.yellow
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: row.warnYellowText
                        color: Theme.lightGrey
                        rightPadding: 8
                    }
                    Icon {
                        name: "warning"
                        color: Theme.red
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        text: row.warnRedText
                        color: Theme.lightGrey
                    }
                }
            }
        }
        IconButton {
            objectName: "playButton"
            iconName: "play_circle"
            iconSize: row.narrow ? 28 : 32
            iconColor: row.isCurrent ? Theme.green : Theme.text
            tip: "Lancer ce timer"
            onClicked: row.play()
        }
        IconButton {
            objectName: "editButton"
            iconName: "edit"
            iconSize: row.narrow ? 20 : 24
            tip: "Éditer"
            onClicked: row.edit()
        }
        IconButton {
            objectName: "deleteButton"
            iconName: "delete"
            iconSize: row.narrow ? 20 : 24
            iconColor: Theme.red
            tip: "Supprimer"
            onClicked: row.remove()
        }
    }
}
