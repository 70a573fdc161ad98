import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// Typing a message, then going back to the show: the show's keys work again however the operator
// leaves the field, and no key of the show lands in the text.
TestCase {
    id: testCase
    name: "ShowFocus"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        Show.addTimer("Ouverture", "", 300000)
        Show.select(Show.addTimer("Keynote", "", 600000))
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.width = 1280
        app.height = 720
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

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    // Each way out of a field, then M, Space and B as the show's keys.
    function test_showKeysWorkAfterLeavingAField_data() {
        return [
            {tag: "Escape", field: "messageField", leave: "escape"},
            {tag: "Tab", field: "messageField", leave: "tab"},
            {tag: "Shift+Tab", field: "messageField", leave: "backtab"},
            {tag: "click on the empty centre", field: "messageField", leave: "rightPane"},
            {tag: "click on the countdown", field: "messageField", leave: "liveTimerDisplay"},
            {tag: "click on a row", field: "messageField", leave: "timerRow_0"},
            {tag: "click on the title bar", field: "messageField", leave: "titleBar"},
            {tag: "Escape from the port field", field: "portField", leave: "escape"},
            {tag: "click out of the port field", field: "portField", leave: "liveTimerDisplay"},
        ]
    }
    function test_showKeysWorkAfterLeavingAField(data) {
        const field = child(data.field)
        // The server region scrolls to a field of its own, as the operator would.
        const region = child("serverRegion")
        if (field.mapToItem(region.contentItem, 0, 0).y >= 0 && data.field === "portField")
            region.contentY = Math.max(0, Math.min(field.mapToItem(region.contentItem, 0, 0).y,
                                                   region.contentHeight - region.height))
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        if (data.field === "messageField")
            type("Merci")
        const typed = field.text
        if (data.leave === "escape") {
            keyClick(Qt.Key_Escape)
        } else if (data.leave === "tab") {
            keyClick(Qt.Key_Tab)
        } else if (data.leave === "backtab") {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        } else {
            const target = child(data.leave)
            // A corner of the item, away from any button it holds.
            mouseClick(target, data.leave === "rightPane" ? target.width / 2 : 8,
                       data.leave === "rightPane" ? target.height - 8 : 8)
        }
        verify(!field.activeFocus, "the field kept the focus")
        compare(field.text, typed)
        verify(KeyboardShortcuts.allowedWithFocusOn(app.activeFocusItem),
               "the focus went to " + app.activeFocusItem)

        keyClick(Qt.Key_Space)
        tryVerify(() => Show.running, 1000, "Space did not start the timer")
        keyClick(Qt.Key_B)
        tryVerify(() => Show.blackout, 1000, "B did not black the screens out")
        if (data.field === "messageField") {
            keyClick(Qt.Key_M)
            tryVerify(() => Show.messageVisible, 1000, "M did not show the message")
            compare(Show.messageText, "Merci")
        }
        compare(field.text, typed)
    }

    // Inside the field the keys are text; Ctrl+Entrée shows it and gives the keys back.
    function test_ctrlEnterShowsTheTypedMessage() {
        const field = child("messageField")
        mouseClick(field)
        type("Plus que 5 min")
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_M)
        verify(!Show.running)
        verify(!Show.messageVisible)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        tryVerify(() => Show.messageVisible)
        compare(Show.messageText, "Plus que 5 min m")
        verify(!field.activeFocus)
        keyClick(Qt.Key_Space)
        tryVerify(() => Show.running)
    }
}
