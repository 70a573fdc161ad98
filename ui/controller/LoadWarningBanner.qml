import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Chronel.Ui

// A show file could not be read at launch: which one, and where it is kept.
Rectangle {
    id: banner
    objectName: "loadWarningBanner"
    required property ControllerPageViewModel viewModel

    visible: viewModel.loadWarning !== ""
    Layout.fillWidth: true
    Layout.preferredHeight: visible ? bannerRow.implicitHeight + 16 : 0
    color: Theme.withAlpha(Theme.red, 0.18)
    border.color: Theme.red
    border.width: 1

    RowLayout {
        id: bannerRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12
        Icon {
            name: "warning"
            color: Theme.red
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
        }
        Label {
            objectName: "loadWarningText"
            text: banner.viewModel.loadWarning
            wrapMode: Text.WrapAnywhere
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        IconButton {
            objectName: "dismissLoadWarningButton"
            iconName: "close"
            tip: "Fermer l'avertissement"
            onClicked: banner.viewModel.dismissLoadWarning()
        }
    }
}
