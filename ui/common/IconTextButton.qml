import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// A button with an icon before its text; the text is its accessible name.
Button {
    id: button
    property string iconName
    property color iconColor: button.enabled ? (button.highlighted ? "white" : Theme.text) : Theme.grey
    // Shown in place of the icon while the button's action is under way.
    property bool busy: false

    icon.source: Icons.source(iconName)
    icon.color: iconColor
    icon.width: 18
    icon.height: 18

    Accessible.name: text
    // A screen reader's or an automation tool's "Press" reaches the button as a click.
    Accessible.onPressAction: button.clicked()

    // Centred when the button is wider than its content.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        RowLayout {
            id: content
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                visible: button.busy
                running: button.busy
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                padding: 0
            }
            Icon {
                visible: !button.busy && button.iconName !== ""
                source: button.icon.source
                color: button.icon.color
                Layout.preferredWidth: button.icon.width
                Layout.preferredHeight: button.icon.height
            }
            Label {
                text: button.text
                font: button.font
                color: button.iconColor
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
