import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// Automatic advance and blackout, always at hand.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 8

    property alias viewModel: vm

    AdvancedControlsViewModel {
        id: vm
    }

    CommandShortcuts {
        window: panel.Window.window
        handlers: ({ "blackout": () => vm.setBlackout(!vm.blackout) })
    }


    ColumnLayout {
        width: parent.width
        spacing: 0

        // The heading gives way to the switches in a narrow column.
        RowLayout {
            visible: panel.availableWidth >= 400
            spacing: 8
            Layout.leftMargin: 8
            Layout.bottomMargin: 4
            Icon {
                name: "settings"
                color: Theme.primary
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
            }
            Label {
                text: "Contrôles avancés"
                font.pixelSize: 18
            }
        }

        SwitchRow {
            objectName: "autoAdvanceRow"
            title: "Enchaînement automatique"
            subtitle: "Passe automatiquement au timer suivant quand le temps est écoulé"
            iconName: vm.autoAdvanceIcon
            iconColor: vm.autoAdvanceColor
            on: vm.autoAdvance
            onSwitched: value => vm.setAutoAdvance(value)
            Layout.fillWidth: true
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }

        SwitchRow {
            objectName: "blackoutRow"
            title: "Blackout"
            subtitle: "Masque le timer sur le viewer web (affichage noir)"
            iconName: vm.blackoutIcon
            iconColor: vm.blackoutColor
            on: vm.blackout
            onSwitched: value => vm.setBlackout(value)
            Layout.fillWidth: true
        }
    }
}
