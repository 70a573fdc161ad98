import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The whole configuration, running order and automatic advance, saved to one file or loaded from
// one after the operator's confirmation.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    property alias viewModel: vm
    property alias confirmDialog: confirmDialog

    ExportImportControlsViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
        onConfirmationRequested: text => {
            confirmDialog.text = text
            confirmDialog.open()
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        RowLayout {
            spacing: 8
            Icon {
                name: "import_export"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Export / Import"
                font.pixelSize: 18
                font.bold: true
                Layout.fillWidth: true
            }
        }
        Label {
            text: "Sauvegardez ou chargez votre configuration complète"
            color: Theme.grey
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.topMargin: 8
            IconTextButton {
                objectName: "exportConfigurationButton"
                text: "Exporter"
                iconName: "upload_file"
                highlighted: true
                Material.accent: Theme.primary
                Material.foreground: "white"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: vm.exportConfiguration()
            }
            IconTextButton {
                objectName: "importConfigurationButton"
                text: "Importer"
                iconName: "download"
                highlighted: true
                Material.accent: Theme.green
                Material.foreground: "white"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: vm.importConfiguration()
            }
        }
    }

    ConfirmDialog {
        id: confirmDialog
        objectName: "importConfirmDialog"
        title: "Importer la configuration"
        confirmText: "Importer"
        confirmColor: Theme.green
        // Dismissing the dialog, by a click outside or Escape, answers no.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        header: RowLayout {
            spacing: 12
            Icon {
                name: "warning"
                color: Theme.orange
                Layout.leftMargin: 24
                Layout.topMargin: 24
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
            }
            Label {
                text: confirmDialog.title
                font.pixelSize: 20
                font.bold: true
                Layout.topMargin: 24
                Layout.fillWidth: true
            }
        }
        onConfirmed: vm.applyImport()
    }
}
