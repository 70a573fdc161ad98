import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "MessageControls"
    when: windowShown

    property var app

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

    function buttonsEnabled() {
        return child("showMessageButton").enabled && child("hideMessageButton").enabled
            && child("flashMessageButton").enabled
    }

    function test_showRecolourHideAndFlash() {
        const field = child("messageField")
        mouseClick(child("showMessageButton"))
        verify(!Show.messageVisible)
        verify(buttonsEnabled())

        mouseClick(field)
        for (const c of "Plus que 5 min")
            keyClick(c)
        mouseClick(child("showMessageButton"))
        verify(Show.messageVisible)
        compare(Show.messageText, "Plus que 5 min")
        compare(Show.messageColor, "green")
        verify(!buttonsEnabled())
        verify(child("showMessageButton").busy)
        verify(!field.activeFocus)
        verify(child("shownBadge").visible)
        compare(child("messageTitle").color, Theme.red)
        tryVerify(buttonsEnabled)

        mouseClick(child("colorChip_red"))
        verify(child("colorChip_red").selected)
        verify(!child("colorChip_green").selected)
        compare(Show.messageColor, "green")

        mouseClick(child("hideMessageButton"))
        verify(!Show.messageVisible)
        verify(!child("shownBadge").visible)
        tryVerify(buttonsEnabled)

        mouseClick(child("flashMessageButton"))
        verify(Show.messageVisible)
        compare(Show.messageColor, "red")
        verify(child("shownBadge").visible)
        tryVerify(buttonsEnabled)
        verify(Show.messageVisible)
    }
}
