import QtQuick
import QtQuick.Controls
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

    header: ControllerHeader {
        viewModel: vm
        viewerAddress: runningOrderPane.viewerAddress
        onShareRequested: page.showShareDialog()
        onConfigurationRequested: page.StackView.view.push(configurationPage)
    }

    Component {
        id: configurationPage
        ConfigurationPage {}
    }

    function showShareDialog() {
        const url = runningOrderPane.viewerAddress !== "" ? runningOrderPane.viewerAddress : vm.viewerUrl()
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

        LoadWarningBanner {
            viewModel: vm
        }

        TalkbackBar {}

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RunningOrderPane {
                id: runningOrderPane
                viewModel: vm
                pageHeight: page.height
                Layout.fillHeight: true
                // A third of the window up to 1500 pixels (never under 360, so that a row keeps room
                // for its title beside its buttons), so the live controls keep their room.
                Layout.preferredWidth: Math.max(360, Math.round((page.width - 1) * (page.width < 1500 ? 1 / 3 : 2 / 5)))
                Layout.fillWidth: false
                onNewTimerRequested: page.addTimer()
                onClearRequested: clearDialog.open()
                onEditRequested: timerId => editorDialog.openEdit(timerId)
                onDeleteRequested: (timerId, title) => {
                    deleteDialog.timerId = timerId
                    deleteDialog.text = vm.deleteConfirmText(title)
                    deleteDialog.open()
                }
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: Theme.divider
            }

            LiveControlPane {
                viewModel: vm
                Layout.fillWidth: true
                Layout.fillHeight: true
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
