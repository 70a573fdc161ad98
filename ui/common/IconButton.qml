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
    display: AbstractButton.IconOnly
    // The icon fills the button within its padding.
    icon.source: Icons.source(iconName)
    icon.color: enabled ? iconColor : Theme.grey
    icon.width: Math.min(availableWidth, availableHeight)
    icon.height: Math.min(availableWidth, availableHeight)
    ToolTip.text: tip
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 500
    Accessible.name: tip
    // A screen reader's or an automation tool's "Press" reaches the button as a click.
    Accessible.onPressAction: button.clicked()
}
