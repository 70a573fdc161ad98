import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// A row with an icon, a title, a subtitle and a switch; a tap anywhere on the row turns the switch.
// In a narrow row the subtitle moves into the row's tooltip.
ItemDelegate {
    id: row
    property string title
    property string subtitle
    property string iconName
    property color iconColor: Theme.grey
    property bool on: false
    property alias toggle: toggle
    signal switched(bool value)

    padding: 6
    // The switch itself is tall enough to tap.
    topPadding: 0
    bottomPadding: 0
    Accessible.ignored: true
    ToolTip.text: subtitle
    ToolTip.visible: hovered && subtitle !== "" && width < 420
    ToolTip.delay: 500
    onClicked: row.switched(!row.on)

    contentItem: RowLayout {
        spacing: 16
        Icon {
            visible: row.iconName !== ""
            name: row.iconName
            color: row.iconColor
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: row.title
                font.pixelSize: 16
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                visible: row.subtitle !== "" && row.width >= 420
                text: row.subtitle
                font.pixelSize: 13
                color: Theme.lightGrey
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
        Switch {
            id: toggle
            objectName: row.objectName + "Switch"
            checked: row.on
            onToggled: row.switched(checked)
            Accessible.name: row.title
            // A screen reader's press or toggle changes the setting as a click does; left to the
            // switch, the toggle would move the handle and break its binding to the setting.
            Accessible.onPressAction: row.switched(!row.on)
            Accessible.onToggleAction: row.switched(!row.on)
        }
    }
}
