import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// A show running late: the first timer past zero with overtime on, the header's projected end and
// delay, the planned start of each row, and the planning panel of the configuration page.
TestCase {
    name: "Schedule"
    when: windowShown

    function pad(n) { return n < 10 ? "0" + n : String(n) }

    function test_lateShowInOvertime() {
        Show.reset()
        Show.addTimer("Accueil", "Régie", 1500)
        Show.addTimer("Keynote", "Ada Lovelace", 20 * 60000)
        Show.addTimer("Table ronde", "", 45 * 60000)
        // Planned to start twelve minutes ago.
        const planned = new Date(Date.now() - 12 * 60000)
        Show.setPlannedStart(pad(planned.getHours()) + ":" + pad(planned.getMinutes()))
        Show.setOvertime(true)
        Show.select(Show.timerId(0))
        Show.start()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        const live = findChild(app.contentItem, "liveTimerDisplay")
        tryVerify(() => live.text === "+00:01", 5000)
        compare(live.color, Theme.red)
        verify(findChild(app.contentItem, "projectedEndText").text.startsWith("Fin prévue "))
        verify(findChild(app.contentItem, "planDifferenceText").text.startsWith("En retard de "))
        verify(/^\d\d:\d\d$/.test(findChild(app.contentItem, "timeOfDayText").text))
        verify(findChild(app.contentItem, "timerRow_1").plannedStartLine.startsWith("Début prévu: "))
        waitForRendering(app.contentItem)
        grabImage(app.contentItem).save(Show.screenshotPath("schedule_overtime.png"))

        findChild(app.contentItem, "configurationButton").clicked()
        tryVerify(() => findChild(app.contentItem, "scheduleControls") !== null)
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        compare(findChild(app.contentItem, "plannedStartField").text, pad(planned.getHours()) + ":" + pad(planned.getMinutes()))
        verify(findChild(app.contentItem, "overtimeRow").toggle.checked)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("schedule_controls.png"))
        app.closeConfirmed = true
        Show.reset()
    }
}
