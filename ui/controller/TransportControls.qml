import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The countdown of the current timer, the transport buttons, GO and the six time buttons, with the
// live operator's keys: space starts or pauses, the arrows go to the next and previous timer, Enter
// is GO (the next timer, started), + and − add or take one minute.
Pane {
    id: panel
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    property alias viewModel: vm
    // Five round buttons side by side in a narrow column: a little closer together.
    readonly property bool narrow: availableWidth < 330

    TransportViewModel {
        id: vm
    }

    CommandShortcuts {
        window: panel.Window.window
        handlers: ({
            "toggle": () => vm.togglePlay(),
            "next": () => vm.next(),
            "go": () => vm.go(),
            "previous": () => vm.previous(),
            "addtime": () => vm.addTime(60000),
            "subtracttime": () => vm.subtractTime(60000)
        })
        // A time key, as a time button, waits out the buttons' short busy period.
        gates: ({ "addtime": vm.adjustmentsEnabled, "subtracttime": vm.adjustmentsEnabled })
    }

    // A filled round button showing one icon; its tooltip is also its accessible name.
    component TransportButton: RoundButton {
        id: button
        property string iconName
        property real iconSize: 28
        property string tip
        property color fill: Theme.primary

        padding: panel.narrow ? 8 : 10
        Material.background: fill
        Material.elevation: 0
        ToolTip.text: tip
        ToolTip.visible: hovered
        ToolTip.delay: 500
        Accessible.name: tip
        Accessible.onPressAction: clicked()
        icon.source: Icons.source(iconName)
        icon.color: enabled ? "white" : Theme.grey
        contentItem: Icon {
            source: button.icon.source
            color: button.icon.color
            implicitWidth: button.iconSize
            implicitHeight: button.iconSize
        }
    }

    // An outlined button that adds or takes away time.
    component AdjustButton: Button {
        id: button
        flat: true
        Accessible.name: text
        Accessible.onPressAction: clicked()
        background: Rectangle {
            implicitWidth: 64
            implicitHeight: 40
            radius: 4
            color: button.down ? Theme.withAlpha(Theme.primary, 0.24)
                               : button.hovered ? Theme.withAlpha(Theme.primary, 0.12) : "transparent"
            border.width: 1
            border.color: button.enabled ? Theme.primary : Theme.grey
        }
    }


    ColumnLayout {
        width: parent.width
        spacing: 14

        LiveTimerDisplay {
            Layout.fillWidth: true
            // As large as the column lets six monospace digits be: 96 pixels from a wide column.
            countdownPixelSize: Math.max(48, Math.min(96, Math.floor(panel.availableWidth / 4.2)))
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: panel.narrow ? 6 : 12
            TransportButton {
                objectName: "previousButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "skip_previous"
                tip: "Timer précédent (←)"
                enabled: vm.hasCurrentTimer
                onClicked: vm.previous()
            }
            TransportButton {
                objectName: "playPauseButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: vm.playPauseIcon
                iconSize: panel.narrow ? 36 : 40
                padding: panel.narrow ? 8 : 16
                fill: vm.playPauseColor
                tip: vm.playPauseTip
                enabled: vm.hasCurrentTimer
                onClicked: vm.togglePlay()
            }
            TransportButton {
                objectName: "resetButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "replay"
                tip: "Réinitialiser"
                enabled: vm.hasCurrentTimer
                onClicked: vm.reset()
            }
            TransportButton {
                objectName: "nextButton"
                anchors.verticalCenter: parent.verticalCenter
                iconName: "skip_next"
                tip: "Timer suivant (→)"
                enabled: vm.hasCurrentTimer
                onClicked: vm.next()
            }
            // GO: round like the others, green, named on its face.
            TransportButton {
                id: goButton
                objectName: "goButton"
                anchors.verticalCenter: parent.verticalCenter
                fill: Theme.green
                tip: "GO : lancer le timer suivant (Entrée)"
                enabled: vm.canGo
                onClicked: vm.go()
                contentItem: Item {
                    implicitWidth: goButton.iconSize
                    implicitHeight: goButton.iconSize
                    Label {
                        anchors.centerIn: parent
                        text: "GO"
                        font.bold: true
                        font.pixelSize: 17
                        color: goButton.enabled ? "white" : Theme.grey
                    }
                }
            }
        }

        // The six time buttons on one line when the column is wide, three and three otherwise.
        GridLayout {
            Layout.alignment: Qt.AlignHCenter
            columns: panel.availableWidth >= 440 ? 6 : 3
            columnSpacing: 8
            rowSpacing: 8
            AdjustButton {
                objectName: "minus1mButton"
                text: "-1m"
                ToolTip.text: "Retirer une minute (-)"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                enabled: vm.adjustmentsEnabled
                onClicked: vm.subtractTime(60000)
            }
            AdjustButton {
                objectName: "minus10sButton"
                text: "-10s"
                enabled: vm.adjustmentsEnabled
                onClicked: vm.subtractTime(10000)
            }
            AdjustButton {
                objectName: "minus1sButton"
                text: "-1s"
                enabled: vm.adjustmentsEnabled
                onClicked: vm.subtractTime(1000)
            }
            AdjustButton {
                objectName: "plus1sButton"
                text: "+1s"
                enabled: vm.adjustmentsEnabled
                onClicked: vm.addTime(1000)
            }
            AdjustButton {
                objectName: "plus10sButton"
                text: "+10s"
                enabled: vm.adjustmentsEnabled
                onClicked: vm.addTime(10000)
            }
            AdjustButton {
                objectName: "plus1mButton"
                text: "+1m"
                ToolTip.text: "Ajouter une minute (+)"
                ToolTip.visible: hovered
                ToolTip.delay: 500
                enabled: vm.adjustmentsEnabled
                onClicked: vm.addTime(60000)
            }
        }
    }
}
