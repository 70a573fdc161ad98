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
