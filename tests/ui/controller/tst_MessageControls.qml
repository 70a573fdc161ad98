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

    // Saved from the field, the preset is a button and key 1; the key is the table's.
    function test_presetButtonAndKey() {
        const field = child("messageField")
        verify(!child("savePresetButton").enabled)
        mouseClick(field)
        for (const c of "Pause")
            keyClick(c)
        mouseClick(child("colorChip_orange"))
        mouseClick(child("savePresetButton"))
        const chip = child("messagePreset_1")
        verify(!field.activeFocus)
        compare(chip.message, "Pause")

        keyClick(Qt.Key_1)
        verify(Show.messageVisible)
        compare(Show.messageText, "Pause")
        compare(Show.messageColor, "orange")
        tryVerify(buttonsEnabled)
        mouseClick(child("hideMessageButton"))
        verify(!Show.messageVisible)
        tryVerify(buttonsEnabled)

        mouseClick(chip)
        verify(Show.messageVisible)
        tryVerify(buttonsEnabled)

        // Edited: a press puts it in the field, the save button puts it back changed.
        mouseClick(child("editPresetsButton"))
        waitForRendering(app.contentItem)
        mouseClick(chip)
        compare(field.text, "Pause")
        mouseClick(field)
        keyClick("!")
        // The save button took a line of its own: the panel lays out again before the press.
        waitForRendering(app.contentItem)
        mouseClick(child("savePresetButton"))
        compare(child("messagePreset_1").message, "Pause!")
        mouseClick(child("removePreset_1"))
        tryVerify(() => findChild(app.contentItem, "messagePreset_1") === null)
    }
}
