import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "TransportControls"
    when: windowShown

    property var app
    readonly property var transportButtons: ["previousButton", "playPauseButton", "resetButton", "nextButton"]
    readonly property var timeButtons: ["minus1mButton", "minus10sButton", "minus1sButton",
                                         "plus1sButton", "plus10sButton", "plus1mButton"]

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        app.requestActivate()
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

    function test_withoutACurrentTimerOnlyTheMessageWorks() {
        for (const name of transportButtons.concat(timeButtons))
            verify(!child(name).enabled, name)
        for (const name of ["messageField", "colorChip_red", "showMessageButton", "hideMessageButton",
                            "flashMessageButton"])
            verify(child(name).enabled, name)
        compare(child("playPauseButton").Accessible.name, "Démarrer (Espace)")
        compare(child("previousButton").Accessible.name, "Timer précédent (←)")
        compare(child("nextButton").Accessible.name, "Timer suivant (→)")
        compare(child("resetButton").Accessible.name, "Réinitialiser")
    }

    function test_buttonsAndKeysDriveTheShow() {
        const first = Show.addTimer("A", "", 60000)
        const second = Show.addTimer("B", "", 90000)
        Show.select(first)
        for (const name of transportButtons.concat(timeButtons))
            tryVerify(() => child(name).enabled, 1000, name)

        mouseClick(child("playPauseButton"))
        verify(Show.running)
        compare(child("playPauseButton").Accessible.name, "Pause (Espace)")
        keyClick(Qt.Key_Space)
        verify(!Show.running)
        keyClick(Qt.Key_Right)
        compare(Show.currentId, second)
        keyClick(Qt.Key_Left)
        compare(Show.currentId, first)

        // Keys typed into a text belong to the text.
        const field = child("messageField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Right)
        verify(!Show.running)
        compare(Show.currentId, first)
        compare(field.text, " ")
    }

    // B blackout, M the message, + and − a minute, Ctrl+Z undo, Ctrl+Shift+Z redo, F1 the sheet, Ctrl+Q the closing
    // confirmation; none of them while a text field has the focus.
    // GO, from its button and from Entrée: the next timer, started; nothing after the last one.
    function test_goStartsTheNextTimer() {
        verify(!child("goButton").enabled)
        const first = Show.addTimer("A", "", 60000)
        const second = Show.addTimer("B", "", 90000)
        tryVerify(() => child("goButton").enabled)
        compare(child("goButton").Accessible.name, "GO : lancer le timer suivant (Entrée)")
        mouseClick(child("goButton"))
        compare(Show.currentId, first)
        verify(Show.running)
        keyClick(Qt.Key_Return)
        compare(Show.currentId, second)
        verify(Show.running)
        verify(Show.remainingMs() > 80000, "B did not start from its whole duration")
        tryVerify(() => !child("goButton").enabled)
        keyClick(Qt.Key_Return)
        compare(Show.currentId, second)
    }

    function test_showKeys() {
        const first = Show.addTimer("A", "", 60000)
        Show.addTimer("B", "", 90000)
        Show.select(first)
        tryVerify(() => child("plus1mButton").enabled)

        keyClick(Qt.Key_B)
        verify(Show.blackout)
        keyClick(Qt.Key_B)
        verify(!Show.blackout)
        keyClick("+")
        compare(Show.remainingMs(), 120000)
        // A time key, as a time button, waits out its short busy period before the next.
        tryVerify(() => child("minus1mButton").enabled)
        keyClick("-")
        compare(Show.remainingMs(), 60000)

        Show.showMessage("Conclure", "red")
        keyClick(Qt.Key_M)
        tryVerify(() => !Show.messageVisible)

        const page = child("controllerPage")
        page.viewModel.deleteTimer(Show.timerId(1))
        compare(Show.timerCount, 1)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Show.timerCount, 2)
        tryCompare(app.messageBar, "text", "Annulé : Timer « B » supprimé")
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        compare(Show.timerCount, 1)
        tryCompare(app.messageBar, "text", "Rétabli : Timer « B » supprimé")
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Show.timerCount, 2)

        keyClick(Qt.Key_F1)
        tryVerify(() => app.shortcutsSheet.opened)
        const lines = KeyboardShortcuts.sheet.map(line => line.keys + " " + line.action)
        verify(lines.includes("1 … 9 Afficher le message préréglé de ce numéro"), lines.join("\n"))
        compare(lines.filter(line => line.startsWith("2 ")).length, 0)
        verify(findChild(app.shortcutsSheet.contentItem, "closeShortcutsButton") === null)
        mouseClick(findChild(app.shortcutsSheet.footer, "closeShortcutsButton"))
        tryVerify(() => !app.shortcutsSheet.visible)

        keyClick(Qt.Key_Q, Qt.ControlModifier)
        tryVerify(() => app.closeDialog.opened)
        mouseClick(findChild(app.closeDialog.footer, "cancelButton"))
        tryVerify(() => !app.closeDialog.visible)
        verify(app.visible)

        // In a text field every key is the text's.
        const field = child("messageField")
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        field.text = ""
        for (const key of [Qt.Key_B, Qt.Key_M, Qt.Key_Plus, Qt.Key_F1])
            keyClick(key)
        compare(field.text.toLowerCase(), "bm+")
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        keyClick(Qt.Key_Z, Qt.ControlModifier) // the text's own undo, not the running order's
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        verify(!Show.blackout)
        verify(!app.shortcutsSheet.opened)
        verify(!app.closeDialog.opened)
        compare(Show.timerCount, 2)
    }

    function test_quickPressesOfATimeButtonAddOnce() {
        Show.select(Show.addTimer("A", "", 60000))
        const plus10s = child("plus10sButton")
        tryVerify(() => plus10s.enabled)
        mouseClick(plus10s)
        mouseClick(plus10s)
        mouseClick(plus10s)
        compare(Show.remainingMs(), 70000)
        verify(!child("minus1mButton").enabled)
        tryVerify(() => plus10s.enabled)
        mouseClick(child("minus1mButton"))
        compare(Show.remainingMs(), 10000)
    }
}
