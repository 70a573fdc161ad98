import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Chronel.Ui

// The controller page's left pane: the running order with its heading and buttons, and the
// server's panel under it.
ColumnLayout {
    id: pane
    objectName: "leftPane"
    required property ControllerPageViewModel viewModel
    // The page's height, which bounds the server's panel.
    property real pageHeight
    // The address and port the displays open, as the server really bound them; empty when stopped.
    readonly property string viewerAddress: serverControls.viewModel.viewerAddress
    signal newTimerRequested()
    signal clearRequested()
    signal editRequested(string timerId)
    signal deleteRequested(string timerId, string title)

    spacing: 0

    SidePanelsViewModel {
        id: folds
    }

    // The current timer and the two after it in view, when the list is longer than the pane.
    function keepCurrentInView() {
        const row = viewModel.runningOrder.currentRow
        if (row < 0 || !timerList.visible)
            return
        timerList.positionViewAtIndex(Math.min(row + 2, timerList.count - 1), ListView.Contain)
        timerList.positionViewAtIndex(row, ListView.Contain)
    }

    // A row let go with its centre at centreY in the list's content.
    function dropRow(row, centreY) {
        let under = timerList.indexAt(10, centreY)
        // The gap between two rows belongs to the row above it.
        if (under < 0 && centreY >= 0 && centreY < timerList.contentHeight)
            under = timerList.indexAt(10, centreY - timerList.spacing)
        const index = viewModel.runningOrder.dropIndex(row, under, centreY < 0)
        if (index >= 0)
            viewModel.reorderTimers(row, index)
    }

    RowLayout {
        id: listHeader
        // When the heading and the two buttons with their names do not fit side by side, the
        // buttons keep their icons and their names go to the tooltips: the count stays whole.
        readonly property bool narrow: width < timerCountHeader.implicitWidth
            + (clearAllButton.visible ? clearAllNamed.implicitWidth + spacing : 0)
            + newTimerNamed.implicitWidth + spacing
        Layout.fillWidth: true
        Layout.margins: 12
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
            text: pane.viewModel.headerText
            font.pixelSize: 22
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        IconTextButton {
            id: clearAllButton
            objectName: "clearAllButton"
            visible: pane.viewModel.timerCount > 0
            text: listHeader.narrow ? "" : "Vider la liste"
            iconName: "clear_all"
            highlighted: true
            Material.accent: Theme.redButton
            Material.foreground: "white"
            ToolTip.text: "Vider la liste"
            ToolTip.visible: listHeader.narrow && hovered
            Accessible.name: "Vider la liste"
            onClicked: pane.clearRequested()
        }
        IconTextButton {
            objectName: "newTimerButton"
            text: listHeader.narrow ? "" : "Nouveau timer"
            iconName: "add"
            ToolTip.text: "Nouveau timer"
            ToolTip.visible: listHeader.narrow && hovered
            Accessible.name: "Nouveau timer"
            onClicked: pane.newTimerRequested()
        }
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        ColumnLayout {
            objectName: "emptyState"
            anchors.centerIn: parent
            visible: pane.viewModel.timerCount === 0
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
                onClicked: pane.newTimerRequested()
            }
        }

        ListView {
            id: timerList
            objectName: "timerList"
            anchors.fill: parent
            anchors.margins: 8
            visible: pane.viewModel.timerCount > 0
            clip: true
            spacing: 8
            model: pane.viewModel.runningOrder
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Accessible.role: Accessible.List
            Accessible.name: "Liste des timers"

            onCountChanged: Qt.callLater(pane.keepCurrentInView)
            onHeightChanged: Qt.callLater(pane.keepCurrentInView)
            Connections {
                target: pane.viewModel.runningOrder
                function onCurrentRowChanged() {
                    pane.keepCurrentInView()
                }
            }

            // A moved row: the accessibility tree follows the order shown.
            Connections {
                target: pane.viewModel.runningOrder
                function onRowsMoved() {
                    Qt.callLater(() => AccessibleOrder.followRows(timerList.contentItem))
                }
                function onRowsInserted() {
                    Qt.callLater(() => AccessibleOrder.followRows(timerList.contentItem))
                }
            }

            delegate: TimerListItem {
                id: rowItem
                objectName: "timerRow_" + index
                width: ListView.view.width
                onPlay: pane.viewModel.playTimer(rowItem.timerId)
                onEdit: pane.editRequested(rowItem.timerId)
                onRemove: pane.deleteRequested(rowItem.timerId, rowItem.title)
                onDropped: centreY => pane.dropRow(rowItem.index, centreY)
            }
        }
    }

    // The server's panel scrolls on its own when the window is short.
    Flickable {
        id: serverRegion
        objectName: "serverRegion"
        Layout.fillWidth: true
        Layout.margins: 8
        // Under a third of a short window, so the running order keeps room for four rows.
        Layout.preferredHeight: Math.min(serverColumn.implicitHeight,
                                         Math.round(pane.pageHeight * (pane.pageHeight < 800 ? 0.3 : 0.45)))
        Layout.minimumHeight: Layout.preferredHeight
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
                collapsed: folds.serverCollapsed
                onCollapseRequested: value => folds.serverCollapsed = value
            }
            // The displays that follow the server, just under it.
            ScreensPanel {
                objectName: "screensPanel"
                width: serverColumn.width
                collapsed: folds.screensCollapsed
                onCollapseRequested: value => folds.screensCollapsed = value
            }
        }
    }
}
