import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "ControllerPage"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        app.closeConfirmed = true
        Show.reset()
    }

    function child(name) {
        const item = findChild(app.contentItem, name)
        verify(item, "no item named " + name)
        return item
    }

    function page() {
        return child("controllerPage")
    }

    function timerList() {
        return child("timerList")
    }

    function row(index) {
        let found = null
        tryVerify(() => (found = findChild(child("timerList"), "timerRow_" + index)) !== null)
        return found
    }

    function test_emptyListAndServerStatus() {
        compare(child("timerCountHeader").text, "Timers (0)")
        verify(child("emptyState").visible)
        verify(child("createTimerButton").visible)
        verify(!child("clearAllButton").visible)
        verify(!child("currentTimerCard").visible)
        compare(child("serverStatusText").text, "Serveur arrêté")
        verify(!child("shareButton").enabled)
        Show.setServerRunning(true)
        compare(child("serverStatusText").text, "Serveur actif · 0 écran")
        verify(child("shareButton").enabled)
    }

    function test_rowsAndCurrentCard() {
        Show.addTimer("Ouverture", "Ada", 300000)
        const second = Show.addTimer("Keynote", "", 6000000)
        compare(child("timerCountHeader").text, "Timers (2)")
        verify(!child("emptyState").visible)
        verify(child("clearAllButton").visible)
        compare(findChild(row(0), "rowSpeaker").text, "Orateur: Ada")
        verify(!findChild(row(1), "rowSpeaker").visible)
        compare(findChild(row(1), "rowDuration").text, "Durée: 100:00")
        verify(!child("currentTimerCard").visible)

        Show.select(second)
        verify(child("currentTimerCard").visible)
        compare(child("currentTitle").text, "Keynote")
        verify(!child("currentSpeaker").visible)
        verify(row(1).isCurrent)
        verify(!row(0).isCurrent)
    }

    function test_deleteAsksFirst() {
        Show.addTimer("Ouverture", "", 60000)
        Show.addTimer("Clôture", "", 60000)
        mouseClick(findChild(row(1), "deleteButton"))
        const dialog = page().deleteDialog
        tryVerify(() => dialog.opened)
        compare(dialog.text, "Voulez-vous vraiment supprimer \"Clôture\" ?")
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        compare(Show.timerCount, 2)

        mouseClick(findChild(row(1), "deleteButton"))
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "confirmButton"))
        tryVerify(() => Show.timerCount === 1)
        compare(Show.timerTitle(0), "Ouverture")
    }

    function test_clearListAsksThenAnnounces() {
        Show.addTimer("A", "", 60000)
        Show.addTimer("B", "", 60000)
        Show.addTimer("C", "", 60000)
        mouseClick(child("clearAllButton"))
        const dialog = page().clearDialog
        tryVerify(() => dialog.opened)
        compare(dialog.text,
                "Êtes-vous sûr de vouloir supprimer tous les 3 timers ?\n\nCtrl+Z les rétablit.")
        mouseClick(findChild(dialog.footer, "confirmButton"))
        tryVerify(() => Show.timerCount === 0)
        verify(child("emptyState").visible)
        // The bar then says what was done and offers to undo it.
        tryVerify(() => app.messageBar.text === "Liste vidée (3 timer(s))")
        const undo = findChild(app.messageBar.contentItem, "messageBarAction")
        verify(undo.visible)
        compare(undo.text, "Annuler")
        mouseClick(undo)
        compare(Show.timerCount, 3)
        tryVerify(() => app.messageBar.text === "Annulé : Liste vidée (3 timer(s))")
        verify(!findChild(app.messageBar.contentItem, "messageBarAction").visible)
    }

    function test_playSelectsAndStartsAtOnce() {
        Show.addTimer("A", "", 60000)
        const second = Show.addTimer("B", "", 90000)
        mouseClick(findChild(row(1), "playButton"))
        compare(Show.currentId, second)
        verify(Show.running)
        tryVerify(() => row(1).isCurrent)
    }

    function test_reorderThroughTheModelCall() {
        Show.addTimer("A", "", 60000)
        Show.addTimer("B", "", 60000)
        Show.addTimer("C", "", 60000)
        page().viewModel.reorderTimers(0, 3)
        compare([Show.timerTitle(0), Show.timerTitle(1), Show.timerTitle(2)], ["B", "C", "A"])
        tryCompare(row(2), "title", "A")
        page().viewModel.reorderTimers(2, 0)
        compare([Show.timerTitle(0), Show.timerTitle(1), Show.timerTitle(2)], ["A", "B", "C"])
        tryCompare(row(0), "title", "A")
    }

    function test_dragReorders_data() {
        return [
            { tag: "first below the last", from: 0, by: 2.5, expected: ["B", "C", "A"] },
            { tag: "last to the top", from: 2, by: -2.4, expected: ["C", "A", "B"] },
            { tag: "a short move stays put", from: 1, by: 0.3, expected: ["A", "B", "C"] },
            // Let go with its centre in the gap under the second row: it lands there, not last.
            { tag: "dropped in the gap under a row", from: 0, gapUnder: 1, expected: ["B", "A", "C"] },
        ]
    }
    function test_dragReorders(data) {
        Show.addTimer("A", "", 60000)
        Show.addTimer("B", "", 60000)
        Show.addTimer("C", "", 60000)
        const dragged = row(data.from)
        const pitch = dragged.height + timerList().spacing
        const by = data.gapUnder === undefined ? pitch * data.by
                                               : pitch * data.gapUnder + dragged.height + timerList().spacing / 2
                                                 - dragged.height / 2 - dragged.y
        // Pressed on the row's icon, away from its buttons, and moved in the list's coordinates,
        // which do not follow the row.
        const list = timerList()
        const start = dragged.mapToItem(list, 24, dragged.height / 2)
        mousePress(list, start.x, start.y)
        mouseMove(list, start.x, start.y + (by < 0 ? -20 : 20))
        mouseMove(list, start.x, start.y + by)
        mouseRelease(list, start.x, start.y + by)
        tryCompare(Show, "timerCount", 3)
        tryVerify(() => [Show.timerTitle(0), Show.timerTitle(1), Show.timerTitle(2)].join() === data.expected.join())
        tryCompare(row(0), "title", data.expected[0])
        // Every row back in its place, the dragged one too.
        for (let index = 0; index < 3; ++index)
            tryCompare(row(index), "y", index * pitch)
    }

    function test_closeThenCancelKeepsEverything() {
        const id = Show.addTimer("A", "", 60000)
        Show.select(id)
        Show.start()
        app.close()
        const dialog = app.closeDialog
        tryVerify(() => dialog.opened)
        verify(app.visible)
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        verify(app.visible)
        verify(Show.running)
        compare(Show.currentId, id)
    }
}
