import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Chronel.Ui

// A switch with its title and a grey subtitle before it, the switch itself at the right end; the
// whole row toggles it. The title (its text) is its accessible name.
Switch {
    id: tile
    property string subtitle

    leftPadding: 0
    Accessible.name: text

    indicator: SwitchIndicator {
        x: tile.width - width - tile.rightPadding
        y: tile.topPadding + (tile.availableHeight - height) / 2
        control: tile
    }

    contentItem: ColumnLayout {
        spacing: 2
        Label {
            text: tile.text
            font.pixelSize: 15
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.rightMargin: tile.indicator.width + tile.spacing
        }
        Label {
            text: tile.subtitle
            color: Theme.lightGrey
            font.pixelSize: 12
            visible: text !== ""
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.rightMargin: tile.indicator.width + tile.spacing
        }
    }
}
