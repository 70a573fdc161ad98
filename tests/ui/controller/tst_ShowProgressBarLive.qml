import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ShowProgressBarLive"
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

    function test_hiddenUntilThereIsSomethingToShow() {
        const panel = child("showProgress")
        verify(!panel.visible)
        Show.addTimer("Vide", "", 0)
        verify(!panel.visible)
        Show.addTimer("Ouverture", "", 600000)
        tryVerify(() => panel.visible)
    }

    function test_secondOfThree() {
        Show.addTimer("A", "", 600000)
        const second = Show.addTimer("B", "", 600000)
        Show.addTimer("C", "", 600000)
        const panel = child("showProgress")
        tryVerify(() => panel.visible)
        compare(child("progressTimes").text, "0:00 / 30:00")
        verify(!child("progressPosition").visible)
        Show.select(second)
        compare(child("progressTimes").text, "10:00 / 30:00")
        compare(child("progressPercent").text, "33.3% complété")
        compare(child("progressLeft").text, "Reste: 20:00")
        compare(child("progressCount").text, "3 timers au total")
        verify(child("progressPosition").visible)
        compare(child("progressPosition").text, "Timer 2 / 3")
        const track = child("progressTrack")
        const fill = child("progressFill")
        fuzzyCompare(fill.width, track.width / 3, 1)
        compare(fill.color, Theme.green)
    }
}
