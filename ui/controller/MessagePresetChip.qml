import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// One ready message of the show: its key and its text (the key alone when compact) on its colour.
// While the presets are edited it carries a cross that removes it.
AbstractButton {
    id: chip
    property int number
    property string message
    property color color: Theme.green
    property bool edited: false
    property bool compact: false
    property bool editing: false
    signal removeRequested()

    padding: 4
    leftPadding: 10
    rightPadding: editing ? 4 : 10
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: (editing ? "Modifier le préréglage " : "Afficher le préréglage ") + number + " : " + message
    ToolTip.text: message
    ToolTip.visible: compact && hovered
    ToolTip.delay: 500
    Accessible.onPressAction: clicked()

    background: Rectangle {
        implicitHeight: 32
        radius: 8
        color: Theme.withAlpha(chip.color, chip.edited ? 0.5 : 0.25)
        border.width: chip.visualFocus || chip.edited ? 2 : 0
        border.color: Theme.text
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: chip.down ? 0.12 : chip.hovered ? 0.06 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 4
        Label {
            text: chip.number
            color: Theme.text
            font.bold: true
            font.pixelSize: 14
        }
        Label {
            visible: !chip.compact
            text: chip.message
            color: Theme.text
            font.pixelSize: 14
            elide: Text.ElideRight
            Layout.maximumWidth: 150
        }
        IconButton {
            visible: chip.editing
            objectName: "removePreset_" + chip.number
            iconName: "close"
            iconSize: 16
            implicitWidth: 26
            implicitHeight: 26
            tip: "Supprimer le préréglage " + chip.number
            onClicked: chip.removeRequested()
        }
    }
}
