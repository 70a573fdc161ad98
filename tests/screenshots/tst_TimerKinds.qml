import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The kinds of timer in the window: the running order's rows, the header while the show is on
// the clock, and the editor of an until timer that hides its digits at zero.
TestCase {
    name: "TimerKinds"
    when: windowShown

    function test_kindsInTheWindow() {
        Show.reset()
        Show.addTimerFields("Accueil", '{"kind": "clock", "fixed_start": "08:30"}')
        const keynote = Show.addTimerFields("Keynote", '{"duration_ms": 1800000, "end_action": "select_next"}')
        Show.addTimerFields("Jusqu'au déjeuner", '{"kind": "until", "end_time": "12:30", "end_action": "hide", "end_text": "Bon appétit !"}')
        Show.addTimerFields("Improvisation", '{"kind": "countup", "duration_ms": 600000, "end_action": "overtime"}')
        Show.addTimerFields("Pause café", '{"kind": "none", "fixed_start": "15:00"}')
        Show.select(keynote)
        Show.start()
        Show.setOnTheClock(true)

        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("timer_kinds_window.png"))

        const page = findChild(app.contentItem, "controllerPage")
        page.editorDialog.openEdit(Show.timerId(2))
        tryVerify(() => page.editorDialog.opened)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("timer_kinds_editor.png"))
        page.editorDialog.reject()
        app.closeConfirmed = true
        Show.reset()
    }
}
