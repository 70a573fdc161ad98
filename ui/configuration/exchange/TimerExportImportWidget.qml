import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The running order to a CSV or JSON file of the documents folder, and timers added from one.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    property alias viewModel: vm

    TimerExportImportViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => {
            const window = panel.ApplicationWindow.window
            if (window && window.showMessage)
                window.showMessage(text, kind, durationMs)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        Label {
            text: "Export/Import des Timers"
            font.pixelSize: 18
            font.bold: true
            Layout.bottomMargin: 8
        }

        Label {
            text: "Export"
            font.pixelSize: 15
            font.bold: true
        }
        Label {
            text: "Exporter vos timers vers un fichier CSV (compatible Excel) ou JSON. « CSV ; » sépare les champs par des points-virgules, pour un tableur en français."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            IconTextButton {
                objectName: "exportCsvButton"
                text: "Export CSV"
                iconName: "table_chart"
                busy: vm.exporting
                enabled: !vm.exporting
                onClicked: vm.exportTimers("CSV")
            }
            IconTextButton {
                objectName: "exportCsvSemicolonButton"
                text: "Export CSV ;"
                iconName: "table_chart"
                busy: vm.exporting
                enabled: !vm.exporting
                Accessible.name: "Export CSV avec points-virgules (tableur en français)"
                onClicked: vm.exportTimers("CSV", true)
            }
            IconTextButton {
                objectName: "exportJsonButton"
                text: "Export JSON"
                iconName: "code"
                busy: vm.exporting
                enabled: !vm.exporting
                onClicked: vm.exportTimers("JSON")
            }
        }

        Label {
            text: "Import"
            font.pixelSize: 15
            font.bold: true
            Layout.topMargin: 12
        }
        Label {
            text: "Importer des timers depuis un fichier CSV ou JSON."
            color: Theme.lightGrey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            spacing: 8
            IconTextButton {
                objectName: "importCsvButton"
                text: "Import CSV"
                iconName: "upload"
                busy: vm.importing
                enabled: !vm.importing
                onClicked: vm.importTimers("CSV")
            }
            IconTextButton {
                objectName: "importJsonButton"
                text: "Import JSON"
                iconName: "upload"
                busy: vm.importing
                enabled: !vm.importing
                onClicked: vm.importTimers("JSON")
            }
        }
    }
}
