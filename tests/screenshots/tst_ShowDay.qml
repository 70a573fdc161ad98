import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The window as a stage manager uses it on a show day, drawn for real under a virtual X display:
// every control of the show in view without scrolling, the address and port really in use, and the
// running order read by a screen reader in the order shown.
TestCase {
    name: "ShowDay"
    when: windowShown

    // Every control used while a show runs.
    readonly property var showControls: [
        "liveTimerDisplay", "previousButton", "playPauseButton", "resetButton", "nextButton",
        "minus1mButton", "minus10sButton", "minus1sButton", "plus1sButton", "plus10sButton", "plus1mButton",
        "messageField", "colorChip_green", "colorChip_orange", "colorChip_red",
        "showMessageButton", "hideMessageButton", "flashMessageButton",
        "messagePreset_1", "messagePreset_2", "messagePreset_3", "editPresetsButton",
        "autoAdvanceRowSwitch", "blackoutRowSwitch", "currentTitle"
    ]

    function openWindow(width, height) {
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.width = width > 0 ? width : app.minimumWidth
        app.height = height > 0 ? height : app.minimumHeight
        app.visible = true
        waitForRendering(app.contentItem)
        return app
    }

    function child(app, name) {
        const item = findChild(app.contentItem, name)
        verify(item, "no item named " + name)
        return item
    }

    function showOfFiveTimers() {
        Show.reset()
        Show.addTimer("Ouverture", "Claire Martin", 300000)
        const keynote = Show.addTimer("Keynote: l'avenir des événements", "Jean Dupont", 2700000)
        Show.addTimer("Table ronde", "", 1800000)
        Show.addTimer("Questions du public", "Sophie Bernard", 600000)
        Show.addTimer("Clôture", "", 120000)
        Show.select(keynote)
        Show.start()
        Show.showMessage("Il reste 5 minutes", "orange")
        Show.addMessagePreset("5 minutes", "orange")
        Show.addMessagePreset("Concluez", "red")
        Show.addMessagePreset("Micro !", "green")
    }

    function test_everyShowControlInViewWithoutScrolling_data() {
        return [{tag: "1280x720", width: 1280, height: 720},
                {tag: "1920x1080", width: 1920, height: 1080},
                {tag: "minimum", width: 0, height: 0}]
    }
    function test_everyShowControlInViewWithoutScrolling(data) {
        showOfFiveTimers()
        const app = openWindow(data.width, data.height)
        wait(300) // the countdown's first redraws and the Material ripples settle
        grabImage(app.contentItem).save(Show.screenshotPath("window_" + data.tag + ".png"))
        const pane = child(app, "rightPane")
        verify(pane.contentHeight <= pane.height + 1,
               "the right pane scrolls: " + pane.contentHeight + " in " + pane.height)
        for (const name of showControls) {
            const item = child(app, name)
            verify(item.visible, name + " hidden")
            const inPane = item.mapToItem(pane, 0, 0)
            verify(inPane.y >= -0.5 && inPane.y + item.height <= pane.height + 0.5,
                   name + " out of view: " + inPane.y + " + " + item.height + " in " + pane.height)
            const inWindow = item.mapToItem(app.contentItem, 0, 0)
            verify(inWindow.x >= -0.5 && inWindow.x + item.width <= app.contentItem.width + 0.5,
                   name + " out of the window's width")
        }
        // The running order's heading carries the count of timers: never cut short.
        verify(!child(app, "timerCountHeader").truncated, "the timer count is cut short")
        app.closeConfirmed = true
        Show.reset()
    }

    // Before anything is planned, and then during a show with the side panels folded: the
    // countdown says nothing is selected, and the running order has the room.
    function test_idleThenFolded_data() {
        return [{tag: "1280x720", width: 1280, height: 720}, {tag: "minimum", width: 0, height: 0}]
    }
    function test_idleThenFolded(data) {
        Show.reset()
        const app = openWindow(data.width, data.height)
        compare(child(app, "liveTimerDisplay").text, "Aucun timer")
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("window_idle_" + data.tag + ".png"))
        showOfFiveTimers()
        mouseClick(child(app, "serverFoldButton"))
        waitForRendering(app.contentItem)
        mouseClick(child(app, "screensFoldButton"))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("window_folded_" + data.tag + ".png"))
        app.closeConfirmed = true
        Show.reset()
    }

    // 8080 taken here as another program would: the window shows the port really bound, in the
    // title bar and in the server panel, while the server runs.
    function test_addressAndPortReallyInUse() {
        Show.reset()
        verify(Show.occupyPort(28741))
        const app = openWindow(1280, 720)
        app.requestActivate()
        const field = child(app, "portField")
        // The server region scrolls to the field, as the operator would.
        const region = child(app, "serverRegion")
        region.contentY = Math.max(0, Math.min(field.mapToItem(region.contentItem, 0, 0).y,
                                               region.contentHeight - region.height))
        waitForRendering(app.contentItem)
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const digit of "28741")
            keyClick(digit)
        compare(child(app, "serverControls").viewModel.portText, "28741")
        mouseClick(child(app, "serverToggleButton"))
        tryVerify(() => Show.serverRunning)
        compare(Show.serverPort, 28742)
        tryVerify(() => child(app, "serverAddressText").visible)
        const address = child(app, "serverAddressText").text
        verify(/^http:\/\/[0-9.]+:28742\/viewer$/.test(address), address)
        compare(child(app, "viewerAddress").text, "Adresse des écrans : " + address)
        compare(field.text, "28742")
        verify(field.readOnly)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("window_server_port.png"))
        app.closeConfirmed = true
        Show.releasePort()
        Show.reset()
    }

    // A row dragged to the end: a screen reader hears the running order as shown.
    function test_accessibilityTreeFollowsADrag() {
        Show.reset()
        Show.addTimer("Ouverture", "", 60000)
        Show.addTimer("Keynote", "", 60000)
        Show.addTimer("Clôture", "", 60000)
        const app = openWindow(1280, 720)
        const list = child(app, "timerList")
        let first = null
        tryVerify(() => (first = findChild(list, "timerRow_0")) !== null)
        compare(Show.accessibleRowNames(list), ["Ouverture", "Keynote", "Clôture"])
        const last = findChild(list, "timerRow_2")
        const distance = last.mapToItem(first, 0, last.height / 2).y
        mouseDrag(first, first.width / 2, first.height / 2, 0, distance)
        tryCompare(Show, "timerCount", 3)
        tryVerify(() => Show.timerTitle(2) === "Ouverture", 3000, "the drag did not move the row")
        tryCompare(Show.accessibleRowNames(list), "length", 3)
        tryVerify(() => Show.accessibleRowNames(list).join("|") === "Keynote|Clôture|Ouverture", 3000,
                  Show.accessibleRowNames(list).join("|"))
        app.closeConfirmed = true
        Show.reset()
    }

    // A note from the stage over the running order, with another one waiting, at the smallest usual
    // screen: the bar must not push the live controls out of view.
    function test_talkbackBar() {
        showOfFiveTimers()
        Show.sendTalkback("Tablette cour", "Micro HS")
        Show.sendTalkback("Régisseur jardin", "Besoin de 2 min pour l'invité")
        const app = openWindow(1280, 720)
        tryVerify(() => child(app, "talkbackBar").visible)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("talkback_bar_1280x720.png"))
        app.closeConfirmed = true
        Show.reset()
    }

    // The displays of a show in the "Écrans" panel, under the server's, at the smallest usual screen.
    function test_screensPanel() {
        showOfFiveTimers()
        Show.useServerPort(28760)
        Show.startServer()
        verify(Show.serverRunning)
        const app = openWindow(1280, 720)
        verify(Show.connectDisplay("v-hall", "?only=timer&scale=1.5"))
        verify(Show.connectDisplay("v-stage", ""))
        verify(Show.connectDisplay("v-lobby", "?bg=transparent"))
        const panel = child(app, "screensPanel")
        tryCompare(panel.viewModel, "count", 3)
        tryVerify(() => findChild(app.contentItem, "screenName2") !== null)
        tryVerify(() => child(app, "screenName2").enabled)
        Show.sendDisplayFigures(0, 4, 12)
        Show.sendDisplayFigures(1, 23, -2500)
        const names = ["Salle A — scène", "Retour régie"]
        for (let i = 0; i < names.length; ++i) {
            const field = child(app, "screenName" + i)
            field.text = names[i]
            field.editingFinished()
        }
        child(app, "screenMessage1").text = "Plus que 2 min"
        child(app, "screenMessageColor1").currentIndex = 1
        // The lobby screen shows the stage manager's panel, blacked out for now.
        child(app, "screenView2").activated(3)
        const blackout = child(app, "screenBlackout2")
        // An earlier run may have left it so: the choice is kept by the display's id.
        if (!blackout.checked) {
            blackout.toggle()
            blackout.toggled()
        }
        tryVerify(() => Show.lastRole(2) === '{"view":"schedule","blackout":true}')
        compare(child(app, "screenView2").displayText, "Planning")
        compare(child(app, "serverStatusText").text, "Serveur actif · 3 écrans")
        // The server region scrolls to the panel, as the operator would.
        const region = child(app, "serverRegion")
        region.contentY = Math.max(0, Math.min(panel.mapToItem(region.contentItem, 0, 0).y,
                                               region.contentHeight - region.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("screens_panel_1280x720.png"))
        grabImage(panel).save(Show.screenshotPath("screens_panel.png"))
        // The last row, with its role, scrolled into the panel's list.
        const list = child(app, "screensList")
        list.positionViewAtEnd()
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(panel).save(Show.screenshotPath("screens_panel_roles.png"))
        const inWindow = panel.mapToItem(app.contentItem, 0, 0)
        verify(inWindow.x >= 0 && inWindow.x + panel.width <= app.contentItem.width, "the panel is cut")
        app.closeConfirmed = true
        Show.reset()
    }
}
