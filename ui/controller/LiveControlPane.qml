import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The controller page's right pane: the live control of the current timer, in two columns (the
// countdown and the transport; the message, the switches and the progress) so that every control
// of a show stays in view without scrolling, from the window's minimum size up.
Flickable {
    id: rightPane
    objectName: "rightPane"
    required property ControllerPageViewModel viewModel

    clip: true
    contentWidth: width
    // Closer together in a short window, so that every control stays in view.
    readonly property int gap: height < 600 ? 8 : 12
    contentHeight: rightGrid.implicitHeight + 2 * gap
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    GridLayout {
        id: rightGrid
        width: rightPane.width - 24
        x: 12
        y: rightPane.gap
        columns: rightPane.width >= 560 ? 2 : 1
        columnSpacing: 16
        rowSpacing: rightPane.gap

        ColumnLayout {
            objectName: "liveColumn"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: rightPane.gap

            Pane {
                objectName: "currentTimerCard"
                visible: rightPane.viewModel.hasCurrentTimer
                Layout.fillWidth: true
                Material.elevation: 0
                Material.background: Theme.surface
                padding: 14
                ColumnLayout {
                    width: parent.width
                    spacing: 2
                    Label {
                        objectName: "currentTitle"
                        text: rightPane.viewModel.currentTitle
                        font.pixelSize: 24
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "currentSpeaker"
                        text: rightPane.viewModel.currentSpeaker
                        visible: text !== ""
                        font.pixelSize: 16
                        color: Theme.lightGrey
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    // The notes of the timer, for the operator's eyes only.
                    Label {
                        objectName: "currentNotes"
                        text: rightPane.viewModel.currentNotes
                        visible: text !== ""
                        font.pixelSize: 14
                        font.italic: true
                        color: Theme.lightGrey
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Accessible.name: "Notes : " + text
                    }
                }
            }

            NextTimerCard {
                Layout.fillWidth: true
            }

            TransportControls {
                objectName: "transportControls"
                Layout.fillWidth: true
            }
        }

        ColumnLayout {
            objectName: "sideColumn"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            spacing: rightPane.gap

            MessageControls {
                objectName: "messageControls"
                Layout.fillWidth: true
            }

            AdvancedControls {
                objectName: "advancedControls"
                Layout.fillWidth: true
            }

            ShowProgressBarLive {
                objectName: "showProgress"
                Layout.fillWidth: true
            }
        }
    }
}
