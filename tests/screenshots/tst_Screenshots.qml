import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "Screenshots"
    when: windowShown

    function test_controllerPageDuringAShow() {
        Show.reset()
        Show.addTimer("Ouverture", "Claire Martin", 300000)
        const keynote = Show.addTimer("Keynote: l'avenir des événements", "Jean Dupont", 2700000)
        Show.addTimer("Table ronde", "", 1800000)
        Show.addTimer("Questions du public", "Sophie Bernard", 600000)
        Show.addTimer("Clôture", "", 120000)
        Show.select(keynote)
        Show.start()
        Show.showMessage("Il reste 5 minutes", "orange")
        Show.setServerRunning(true)

        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.height = 1200 // tall enough for every panel of the right pane
        app.visible = true
        waitForRendering(app.contentItem)
        wait(300) // the countdown's first redraws and the Material ripples settle
        grabImage(app.contentItem).save(Show.screenshotPath("controller_page.png"))
        app.closeConfirmed = true
        Show.reset()
    }

    function test_shareDialog() {
        Show.reset()
        Show.setServerRunning(true)
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        const dialog = findChild(app.contentItem, "controllerPage").shareDialog
        dialog.url = "http://192.168.1.20:8080/viewer"
        dialog.open()
        tryVerify(() => dialog.opened)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(dialog.background.parent).save(Show.screenshotPath("share_dialog.png"))
        grabImage(app.contentItem).save(Show.screenshotPath("share_dialog_window.png"))
        // The stage manager's view: its address and its QR code.
        mouseClick(findChild(dialog.contentItem, "shareView1"))
        tryCompare(dialog.viewModel, "viewUrl", "http://192.168.1.20:8080/viewer?show=schedule")
        compare(findChild(dialog.contentItem, "qrCode").text, "http://192.168.1.20:8080/viewer?show=schedule")
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(dialog.background.parent).save(Show.screenshotPath("share_dialog_schedule.png"))
        dialog.close()
        app.closeConfirmed = true
        Show.reset()
    }

    function test_remoteControlPanel() {
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        mouseClick(findChild(app.contentItem, "configurationButton"))
        tryVerify(() => findChild(app.contentItem, "remoteControlPanel") !== null)
        const panel = findChild(app.contentItem, "remoteControlPanel")
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const top = panel.mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("remote_control_panel.png"))
        app.closeConfirmed = true
        Show.reset()
    }

    function test_automationsPanel() {
        Show.reset()
        Show.addTimer("Ouverture", "Claire Martin", 300000)
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.height = 1200
        app.visible = true
        waitForRendering(app.contentItem)
        mouseClick(findChild(app.contentItem, "configurationButton"))
        tryVerify(() => findChild(app.contentItem, "automationsPanel") !== null)
        const panel = findChild(app.contentItem, "automationsPanel")
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        // Two rules typed in the form, the second to a loopback port nobody serves, and its failure.
        findChild(panel, "oscHost").text = "127.0.0.1"
        findChild(panel, "oscPort").text = "53000"
        findChild(panel, "oscAddress").text = "/cue/go"
        findChild(panel, "oscArgs").text = "{title}, {remaining_s}"
        findChild(panel, "ruleAdd").clicked()
        findChild(panel, "ruleTrigger").currentIndex = 9
        findChild(panel, "ruleType").currentIndex = 1
        findChild(panel, "httpUrl").text = "http://127.0.0.1:9/noir?titre={title}"
        findChild(panel, "ruleAdd").clicked()
        findChild(panel, "feedTargets").text = "127.0.0.1:9001"
        findChild(panel, "feedApply").clicked()
        compare(findChild(panel, "automationsError").text, "")
        compare(findChild(panel, "ruleList").count, 2)
        Show.setBlackout(true)
        tryVerify(() => findChild(panel, "failureList").count > 0, 5000)
        // A refused URL, as the operator sees it.
        findChild(panel, "httpUrl").text = "http://{speaker}/cue"
        findChild(panel, "ruleAdd").clicked()
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const top = panel.mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("automations_panel.png"))
        Show.setBlackout(false)
        app.closeConfirmed = true
        Show.reset()
    }

    function test_configurationPage() {
        Show.reset()
        Show.addTimer("Ouverture", "Claire Martin", 300000)
        Show.addTimer("Keynote: l'avenir des événements", "Jean Dupont", 2700000)
        Show.addTimer("Clôture", "", 120000)

        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        mouseClick(findChild(app.contentItem, "configurationButton"))
        let page = null
        tryVerify(() => (page = findChild(app.contentItem, "configurationPage")) !== null
                  && page.StackView.status === StackView.Active)
        // The exchange panels, below the timecode and display panels.
        const panel = findChild(app.contentItem, "exportImportControls")
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const top = panel.mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("configuration_page.png"))
        app.closeConfirmed = true
        Show.reset()
    }
}
