import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The operator's home page: the running order on the left, the live control of the current timer
// on the right.
Page {
    id: page
    objectName: "controllerPage"
    background: Rectangle { color: Theme.background }

    ControllerPageViewModel {
        id: vm
        onMessage: (text, kind, durationMs) => page.showMessage(text, kind, durationMs)
    }
    property alias viewModel: vm
    property alias deleteDialog: deleteDialog
    property alias clearDialog: clearDialog
    property alias editorDialog: editorDialog
    property alias shareDialog: shareDialog

    function showMessage(text, kind, durationMs) {
        const window = ApplicationWindow.window
        if (window && window.showMessage)
            window.showMessage(text, kind, durationMs)
    }

    Component.onCompleted: vm.startAutoStartAfterFirstFrame(Window.window)

    header: ToolBar {
        objectName: "titleBar"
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
                color: vm.serverRunning ? Theme.green : "transparent"
                border.color: vm.serverRunning ? Theme.green : Theme.grey
                border.width: 2
            }
            Label {
                objectName: "serverStatusText"
                text: vm.serverStatusText
                Layout.leftMargin: 8
                Layout.rightMargin: serverAddressText.visible ? 8 : 16
            }
            // The address and port the displays open, as the server really bound them.
            Label {
                id: serverAddressText
                objectName: "serverAddressText"
                visible: text !== ""
                text: serverControls.viewModel.viewerAddress
                font.bold: true
                color: Theme.green
                Layout.rightMargin: 16
                Accessible.name: "Adresse des écrans : " + text
            }
            IconButton {
                objectName: "shareButton"
                iconName: "share"
                tip: "Partager le viewer"
                enabled: vm.serverRunning
                onClicked: page.showShareDialog()
            }
            IconButton {
                objectName: "configurationButton"
                iconName: "settings"
                tip: "Configuration"
                onClicked: page.StackView.view.push(configurationPage)
            }
        }
    }

    Component {
        id: configurationPage
        ConfigurationPage {}
    }

    function showShareDialog() {
        const url = serverControls.viewModel.viewerAddress !== "" ? serverControls.viewModel.viewerAddress
                                                                : vm.viewerUrl()
        if (url === "")
            return
        shareDialog.url = url
        shareDialog.open()
    }

    function addTimer() {
        editorDialog.openNew()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

    // A show file could not be read at launch: which one, and where it is kept.
    Rectangle {
        objectName: "loadWarningBanner"
        visible: vm.loadWarning !== ""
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
                text: vm.loadWarning
                wrapMode: Text.WrapAnywhere
                Layout.fillWidth: true
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            IconButton {
                objectName: "dismissLoadWarningButton"
                iconName: "close"
                tip: "Fermer l'avertissement"
                onClicked: vm.dismissLoadWarning()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        spacing: 0

        // Left pane: the running order.
        ColumnLayout {
            objectName: "leftPane"
            Layout.fillHeight: true
            // A third of the window up to 1500 pixels, so the live controls keep their room.
            Layout.preferredWidth: Math.round((page.width - 1) * (page.width < 1500 ? 1 / 3 : 2 / 5))
            Layout.fillWidth: false
            spacing: 0

            RowLayout {
                id: listHeader
                // When the heading and the two buttons with their names do not fit side by side, the
                // buttons keep their icons and their names go to the tooltips: the count stays whole.
                readonly property bool narrow: width < timerCountHeader.implicitWidth
                    + (clearAllButton.visible ? clearAllNamed.implicitWidth + spacing : 0)
                    + newTimerNamed.implicitWidth + spacing
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                // The buttons as they are with their names, never shown: how wide they would be.
                IconTextButton {
                    id: clearAllNamed
                    visible: false
                    text: "Vider la liste"
                    iconName: "clear_all"
                }
                IconTextButton {
                    id: newTimerNamed
                    visible: false
                    text: "Nouveau timer"
                    iconName: "add"
                }
                Label {
                    id: timerCountHeader
                    objectName: "timerCountHeader"
                    text: vm.headerText
                    font.pixelSize: 22
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                IconTextButton {
                    id: clearAllButton
                    objectName: "clearAllButton"
                    visible: vm.timerCount > 0
                    text: listHeader.narrow ? "" : "Vider la liste"
                    iconName: "clear_all"
                    highlighted: true
                    Material.accent: Theme.redButton
                    Material.foreground: "white"
                    ToolTip.text: "Vider la liste"
                    ToolTip.visible: listHeader.narrow && hovered
                    Accessible.name: "Vider la liste"
                    onClicked: clearDialog.open()
                }
                IconTextButton {
                    objectName: "newTimerButton"
                    text: listHeader.narrow ? "" : "Nouveau timer"
                    iconName: "add"
                    ToolTip.text: "Nouveau timer"
                    ToolTip.visible: listHeader.narrow && hovered
                    Accessible.name: "Nouveau timer"
                    onClicked: page.addTimer()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    visible: vm.timerCount === 0
                    spacing: 12
                    Icon {
                        name: "timer_off"
                        color: Theme.lightGrey
                        Layout.preferredWidth: 64
                        Layout.preferredHeight: 64
                        Layout.alignment: Qt.AlignHCenter
                    }
                    Label {
                        text: "Aucun timer"
                        color: Theme.grey
                        font.pixelSize: 18
                        Layout.alignment: Qt.AlignHCenter
                    }
                    IconTextButton {
                        objectName: "createTimerButton"
                        text: "Créer un timer"
                        iconName: "add"
                        Layout.alignment: Qt.AlignHCenter
                        onClicked: page.addTimer()
                    }
                }

                ListView {
                    id: timerList
                    objectName: "timerList"
                    anchors.fill: parent
                    anchors.margins: 8
                    visible: vm.timerCount > 0
                    clip: true
                    spacing: 8
                    model: vm.runningOrder
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    Accessible.role: Accessible.List
                    Accessible.name: "Liste des timers"

                    // A moved row: the accessibility tree follows the order shown.
                    Connections {
                        target: vm.runningOrder
                        function onRowsMoved() {
                            Qt.callLater(() => AccessibleOrder.followRows(timerList.contentItem))
                        }
                        function onRowsInserted() {
                            Qt.callLater(() => AccessibleOrder.followRows(timerList.contentItem))
                        }
                    }

                    delegate: Item {
                        id: slot
                        required property int index
                        required property string timerId
                        required property string title
                        required property string speakerLine
                        required property string durationLine
                        required property string plannedStartLine
                        required property string warnYellowText
                        required property string warnRedText
                        required property bool isCurrent

                        width: ListView.view.width
                        height: rowItem.implicitHeight
                        z: dragHandler.active ? 10 : 0

                        TimerListItem {
                            id: rowItem
                            objectName: "timerRow_" + slot.index
                            width: slot.width
                            title: slot.title
                            speakerLine: slot.speakerLine
                            durationLine: slot.durationLine
                            plannedStartLine: slot.plannedStartLine
                            warnYellowText: slot.warnYellowText
                            warnRedText: slot.warnRedText
                            isCurrent: slot.isCurrent
                            opacity: dragHandler.active ? 0.85 : 1
                            onPlay: vm.playTimer(slot.timerId)
                            onEdit: editorDialog.openEdit(slot.timerId)
                            onRemove: {
                                deleteDialog.timerId = slot.timerId
                                deleteDialog.text = vm.deleteConfirmText(slot.title)
                                deleteDialog.open()
                            }

                            DragHandler {
                                id: dragHandler
                                xAxis.enabled: false
                                onActiveChanged: {
                                    if (active)
                                        return
                                    const centre = slot.y + rowItem.y + rowItem.height / 2
                                    let target = timerList.indexAt(10, centre)
                                    if (target < 0)
                                        target = centre < 0 ? 0 : timerList.count - 1
                                    rowItem.y = 0
                                    if (target !== slot.index)
                                        vm.reorderTimers(slot.index, target > slot.index ? target + 1 : target)
                                }
                            }
                        }
                    }
                }
            }

            // The server's panel scrolls on its own when the window is short.
            Flickable {
                id: serverRegion
                objectName: "serverRegion"
                Layout.fillWidth: true
                Layout.margins: 8
                Layout.preferredHeight: serverColumn.implicitHeight
                // A third of a short window, so the running order keeps room for its rows.
                Layout.maximumHeight: page.height < 700 ? page.height / 3 : page.height / 2
                contentWidth: width
                contentHeight: serverColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Column {
                    id: serverColumn
                    width: serverRegion.width
                    spacing: 8
                    ServerControls {
                        id: serverControls
                        objectName: "serverControls"
                        width: serverColumn.width
                    }
                    // The displays that follow the server, just under it.
                    ScreensPanel {
                        objectName: "screensPanel"
                        width: serverColumn.width
                    }
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.divider
        }

        // Right pane: the live control of the current timer, in two columns (the countdown and the
        // transport; the message, the switches and the progress) so that every control of a show
        // stays in view without scrolling, from the window's minimum size up.
        Flickable {
            id: rightPane
            objectName: "rightPane"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: rightGrid.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: rightGrid
                width: rightPane.width - 24
                x: 12
                y: 12
                columns: rightPane.width >= 560 ? 2 : 1
                columnSpacing: 16
                rowSpacing: 12

                ColumnLayout {
                    objectName: "liveColumn"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 12

                    Pane {
                        objectName: "currentTimerCard"
                        visible: vm.hasCurrentTimer
                        Layout.fillWidth: true
                        Material.elevation: 0
                        Material.background: Theme.surface
                        padding: 14
                        ColumnLayout {
                            width: parent.width
                            spacing: 2
                            Label {
                                objectName: "currentTitle"
                                text: vm.currentTitle
                                font.pixelSize: 24
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            Label {
                                objectName: "currentSpeaker"
                                text: vm.currentSpeaker
                                visible: text !== ""
                                font.pixelSize: 16
                                color: Theme.lightGrey
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            // The notes of the timer, for the operator's eyes only.
                            Label {
                                objectName: "currentNotes"
                                text: vm.currentNotes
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
                    spacing: 12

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
    }
    }

    TimerEditorDialog {
        id: editorDialog
        objectName: "timerEditorDialog"
        onSaved: editor => vm.submitEditor(editor)
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string timerId
        title: "Supprimer le timer"
        confirmText: "Supprimer"
        onConfirmed: vm.deleteTimer(timerId)
    }

    ConfirmDialog {
        id: clearDialog
        objectName: "clearDialog"
        title: "Vider la liste"
        text: vm.clearConfirmText
        confirmText: "Supprimer tout"
        onConfirmed: vm.clearAllTimers()
    }

    ShareDialog {
        id: shareDialog
        objectName: "shareDialog"
    }
}
