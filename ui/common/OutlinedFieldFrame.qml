import QtQuick
import QtQuick.Controls
import Chronel.Ui

// The outlined border of a text field, with the field's label standing on its top edge. The label
// sits on a patch of the colour under the field, which hides the border behind it.
Rectangle {
    id: frame
    property string label
    property bool focused: false
    property color labelBackground: Theme.surface

    color: "transparent"
    radius: 4
    border.width: focused ? 2 : 1
    border.color: focused ? Theme.primary : Theme.grey

    Rectangle {
        visible: frame.label !== ""
        x: 8
        y: -height / 2
        width: caption.implicitWidth + 8
        height: caption.implicitHeight
        color: frame.labelBackground
        Label {
            id: caption
            anchors.centerIn: parent
            text: frame.label
            font.pixelSize: 12
            color: frame.focused ? Theme.primary : Theme.lightGrey
        }
    }
}
