import QtQuick
import QtQuick.Controls
import Chronel.Ui

// A round button that shows only an icon; its tooltip is also its accessible name.
ToolButton {
    id: button
    property string iconName
    property color iconColor: Theme.text
    property real iconSize: 24
    property string tip

    implicitWidth: iconSize + 24
    implicitHeight: iconSize + 24
    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 500
    Accessible.name: tip
    // A screen reader's or an automation tool's "Press" reaches the button as a click.
    Accessible.onPressAction: button.clicked()

    contentItem: Icon {
        name: button.iconName
        color: button.enabled ? button.iconColor : Theme.grey
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize
    }
}
