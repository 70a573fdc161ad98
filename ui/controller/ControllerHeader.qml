import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The controller page's title bar: the logo, the schedule, the server's state and address, and the
// share and configuration buttons.
ToolBar {
    id: header
    objectName: "titleBar"
    required property ControllerPageViewModel viewModel
    // The address and port the displays open, as the server really bound them; empty when stopped.
    property string viewerAddress
    signal shareRequested()
    signal configurationRequested()

    Material.background: Theme.surface
    Material.elevation: 0
    height: 64

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 0
        Image {
            id: logo
            objectName: "logo"
            source: "qrc:/qt/qml/Chronel/Ui/assets/chronel_logo_variant_2.png"
            sourceSize.height: 40
            fillMode: Image.PreserveAspectFit
            Layout.preferredHeight: 40
            Layout.preferredWidth: status === Image.Ready ? implicitWidth * 40 / Math.max(1, implicitHeight) : 0
            visible: status === Image.Ready
            Accessible.ignored: true
        }
        Icon {
            name: "timer"
            visible: logo.status !== Image.Ready
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
        }
        Label {
            text: "Chronel"
            font.pixelSize: 22
            font.bold: true
            Layout.leftMargin: 12
        }
        Item { Layout.fillWidth: true }
        ScheduleHeader {
            Layout.rightMargin: 24
        }
        Rectangle {
            objectName: "serverStatusDot"
            width: 12
            height: 12
            radius: 6
            color: header.viewModel.serverRunning ? Theme.green : "transparent"
            border.color: header.viewModel.serverRunning ? Theme.green : Theme.grey
            border.width: 2
        }
        Label {
            objectName: "serverStatusText"
            text: header.viewModel.serverStatusText
            Layout.leftMargin: 8
            Layout.rightMargin: serverAddressText.visible ? 8 : 16
        }
        Label {
            id: serverAddressText
            objectName: "serverAddressText"
            visible: text !== ""
            text: header.viewerAddress
            font.bold: true
            color: Theme.green
            Layout.rightMargin: 16
            Accessible.name: "Adresse des écrans : " + text
        }
        IconButton {
            objectName: "shareButton"
            iconName: "share"
            tip: "Partager le viewer"
            enabled: header.viewModel.serverRunning
            onClicked: header.shareRequested()
        }
        IconButton {
            objectName: "configurationButton"
            iconName: "settings"
            tip: "Configuration"
            onClicked: header.configurationRequested()
        }
    }
}
