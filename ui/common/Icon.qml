import QtQuick
import QtQuick.Controls.impl
import Chronel.Ui

// One of the window's icons, by its name or by a control's icon.source, tinted with `color`, square
// and as large as the item allows, centred.
Item {
    id: icon
    property string name
    property url source: Icons.source(name)
    property color color: "white"

    implicitWidth: 24
    implicitHeight: 24

    IconImage {
        readonly property real side: Math.min(icon.width, icon.height)
        anchors.centerIn: parent
        width: side
        height: side
        sourceSize: Qt.size(side, side)
        source: icon.source
        color: icon.color
    }
}
