import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// A colour chip: its label on the colour at 20 %, or at 50 % with a white check mark when
// selected; a swatch drops the label (it stays the accessible name). Pressing it, selected or not,
// emits clicked.
AbstractButton {
    id: chip
    property color color: Theme.green
    property string label
    property bool selected: false
    property bool swatch: false

    text: label
    padding: 8
    leftPadding: swatch ? 7 : 12
    rightPadding: swatch ? 7 : 12
    hoverEnabled: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.onPressAction: clicked()
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        implicitHeight: 32
        radius: 8
        implicitWidth: chip.swatch ? 32 : 0
        color: Theme.withAlpha(chip.color, chip.swatch ? (chip.selected ? 0.9 : 0.6) : chip.selected ? 0.5 : 0.2)
        border.width: chip.visualFocus ? 2 : 0
        border.color: Theme.text
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "white"
            opacity: chip.down ? 0.12 : chip.hovered ? 0.06 : 0
        }
    }

    contentItem: RowLayout {
        spacing: 6
        Icon {
            visible: chip.selected
            name: "check"
            color: "white"
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        Label {
            visible: !chip.swatch
            text: chip.label
            color: Theme.text
            font.pixelSize: 14
        }
    }
}
