import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The network timecode listeners: start and stop, the protocols and interface of the next start,
// and the last signal received.
Pane {
    id: panel
    objectName: "timeCodeControls"
    Material.background: Theme.surface
    Material.elevation: 0
    padding: 16

    property alias viewModel: vm

    TimeCodeControlsViewModel {
        id: vm
    }

    ColumnLayout {
        width: parent.width
        spacing: 12

        Label {
            text: "TimeCode Réseau"
            font.pixelSize: 18
            font.bold: true
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            IconTextButton {
                objectName: "listenButton"
                text: vm.buttonText
                iconName: vm.buttonIcon
                iconColor: "white"
                highlighted: true
                Material.accent: vm.buttonColor
                Layout.fillWidth: true
                onClicked: vm.toggleListening()
            }
            Label {
                objectName: "protocolCountBadge"
                visible: !vm.listening
                text: vm.protocolCountText
                color: "white"
                font.pixelSize: 12
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                bottomPadding: 4
                background: Rectangle {
                    radius: 12
                    color: Theme.primary
                }
                Accessible.name: text
            }
        }

        Label {
            text: "Protocoles TimeCode:"
            font.bold: true
        }
        SwitchRow {
            objectName: "artNetSwitch"
            title: "Art-Net TimeCode"
            subtitle: "UDP 6454 - Éclairage et vidéo"
            on: vm.artNet
            onSwitched: value => vm.artNet = value
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "proDjLinkSwitch"
            title: "Pro DJ Link"
            subtitle: "UDP 50001 - Pioneer/Rekordbox"
            on: vm.proDjLink
            onSwitched: value => vm.proDjLink = value
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "rtpMidiSwitch"
            title: "RTP-MIDI"
            subtitle: "UDP 5004 - MIDI sur réseau"
            on: vm.rtpMidi
            onSwitched: value => vm.rtpMidi = value
            Layout.fillWidth: true
        }
        SwitchRow {
            objectName: "ltcSwitch"
            title: "LTC (entrée audio)"
            subtitle: "Timecode linéaire sur une entrée audio"
            on: vm.ltc
            onSwitched: value => vm.ltc = value
            Layout.fillWidth: true
        }
        ColumnLayout {
            objectName: "ltcInputBlock"
            visible: vm.ltc
            spacing: 4
            Layout.fillWidth: true
            Label {
                text: "Entrée audio pour le LTC"
                color: Theme.lightGrey
                font.pixelSize: 12
            }
            RowLayout {
                spacing: 12
                Layout.fillWidth: true
                ComboBox {
                    objectName: "audioInputBox"
                    model: vm.audioInputs
                    textRole: "label"
                    currentIndex: vm.audioInputIndex
                    displayText: vm.audioInputText
                    Layout.fillWidth: true
                    Accessible.name: "Entrée audio pour le LTC"
                    onActivated: index => vm.chooseAudioInput(index)
                }
                ComboBox {
                    objectName: "audioChannelBox"
                    visible: vm.channelChoices.length > 0
                    model: vm.channelChoices
                    currentIndex: vm.channelIndex
                    Accessible.name: "Canal de l'entrée audio"
                    onActivated: index => vm.chooseChannel(index)
                }
            }
        }

        RowLayout {
            objectName: "djLinkPlayerBlock"
            visible: vm.proDjLink
            spacing: 12
            Layout.fillWidth: true
            Label {
                text: "Pro DJ Link, position du lecteur"
                color: Theme.lightGrey
                font.pixelSize: 12
            }
            SpinBox {
                objectName: "djLinkPlayerBox"
                from: 1
                to: 6
                value: vm.djLinkPlayer
                Accessible.name: "Numéro du lecteur Pro DJ Link"
                onValueModified: vm.chooseDjLinkPlayer(value)
            }
            ComboBox {
                objectName: "djLinkRateBox"
                model: vm.djLinkRateChoices
                currentIndex: vm.djLinkRateIndex
                Accessible.name: "Cadence de la position du lecteur"
                onActivated: index => vm.chooseDjLinkRate(index)
            }
        }

        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Label {
                text: "Interface réseau pour TimeCode"
                color: Theme.lightGrey
                font.pixelSize: 12
            }
            ComboBox {
                objectName: "timecodeInterfaceBox"
                model: vm.interfaces
                textRole: "label"
                valueRole: "address"
                currentIndex: vm.interfaceIndex
                displayText: vm.interfaceDisplayText
                Layout.fillWidth: true
                Accessible.name: "Interface réseau pour TimeCode"
                onActivated: index => vm.chooseInterface(vm.interfaces[index].address)
            }
        }

        ColumnLayout {
            objectName: "lastSignalBlock"
            visible: vm.hasSignal
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                spacing: 12
                Label {
                    text: "Dernier signal reçu:"
                    font.bold: true
                }
                Label {
                    objectName: "signalLostLabel"
                    visible: vm.signalLost
                    text: "Signal perdu"
                    color: "white"
                    font.bold: true
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 2
                    bottomPadding: 2
                    background: Rectangle {
                        radius: 10
                        color: Theme.red
                    }
                    Accessible.name: text
                }
            }
            // A fixed number of lines: a Repeater whose model changes inside a layout crashes Qt 6.4's
            // layouts when it drops its items.
            Repeater {
                model: 6
                Label {
                    required property int index
                    objectName: "signalLine" + index
                    text: vm.signalLines[index] ?? ""
                    font.family: "monospace"
                    Layout.fillWidth: true
                }
            }
        }

        ColumnLayout {
            objectName: "waitingBlock"
            visible: !vm.hasSignal && vm.listening
            spacing: 8
            Layout.fillWidth: true
            Label {
                text: "En attente de signal TimeCode..."
                color: Theme.lightGrey
            }
            Pane {
                objectName: "diagnosticBox"
                padding: 12
                Layout.fillWidth: true
                background: Rectangle {
                    radius: 6
                    color: Theme.withAlpha(Theme.orange, 0.12)
                    border.color: Theme.orange
                }
                ColumnLayout {
                    width: parent.width
                    spacing: 2
                    Label {
                        objectName: "diagnosticTitle"
                        text: vm.diagnosticTitle
                        font.bold: true
                        color: Theme.orange
                    }
                    // At most a line per port and the audio input, then the interface and the hint.
                    Repeater {
                        model: 6
                        Label {
                            required property int index
                            objectName: "diagnosticLine" + index
                            visible: index < vm.diagnosticLines.length
                            text: vm.diagnosticLines[index] ?? ""
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "activeProtocolsBlock"
            visible: vm.listening
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: "Protocoles actifs:"
                font.bold: true
            }
            Repeater {
                model: 4
                Label {
                    required property int index
                    objectName: "activeProtocolLine" + index
                    visible: index < vm.activeProtocolLines.length
                    text: vm.activeProtocolLines[index] ?? ""
                }
            }
            Label {
                objectName: "noProtocolLine"
                visible: vm.activeProtocolLines.length === 0
                text: "Aucun protocole activé"
                color: Theme.orange
            }
            Label {
                objectName: "activeInterfaceLine"
                text: vm.interfaceLine
            }
            Label {
                objectName: "ltcRateLine"
                visible: vm.showsLtc
                text: vm.ltcRateText
            }
            RowLayout {
                objectName: "ltcLevelRow"
                visible: vm.showsLtc
                spacing: 12
                Layout.fillWidth: true
                Label {
                    text: vm.ltcLevelText
                }
                ProgressBar {
                    objectName: "ltcLevelMeter"
                    value: vm.ltcLevel
                    Layout.fillWidth: true
                    Accessible.name: "Niveau de l'entrée audio"
                }
            }
            Label {
                objectName: "sessionLine"
                visible: vm.showsSession
                text: vm.sessionLine
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Repeater {
                model: 2
                Label {
                    required property int index
                    objectName: "sourceLine" + index
                    text: vm.sourceLines[index] ?? ""
                    Layout.fillWidth: true
                    Accessible.name: text
                }
            }
        }

        Label {
            objectName: "startHint"
            visible: !vm.listening
            text: "Cliquez sur \"Démarrer l'écoute\" pour activer les protocoles sélectionnés."
            color: Theme.grey
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        ColumnLayout {
            objectName: "priorityBlock"
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: "Priorité des sources:"
                font.bold: true
            }
            // A fixed number of rows, one per source, for the same reason as the signal lines below.
            Repeater {
                model: 4
                RowLayout {
                    required property int index
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        objectName: "priorityLine" + index
                        text: vm.priorityLines[index] ?? ""
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "raiseSource" + index
                        text: "Monter"
                        enabled: index > 0
                        Accessible.name: "Monter " + (vm.priorityLines[index] ?? "")
                        onClicked: vm.raiseSource(index)
                    }
                }
            }
        }
    }
}
