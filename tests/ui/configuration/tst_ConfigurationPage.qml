import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ConfigurationPage"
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

    function test_opensWithItsPanelsInOrderAndGoesBack() {
        mouseClick(child("configurationButton"))
        const page = child("configurationPage")
        tryVerify(() => page.StackView.status === StackView.Active)
        const panels = ["exportImportControls", "timerExportImportWidget"].map(child)
        const scroller = child("configurationScroller")
        for (let i = 0; i < panels.length; ++i) {
            const panel = panels[i]
            compare(panel.width, scroller.availableWidth - 32, "full width: " + panel.objectName)
            if (i > 0) {
                const above = panels[i - 1]
                compare(panel.y, above.y + above.height + 16, "16 px below " + above.objectName)
            }
        }
        mouseClick(child("backButton"))
        tryVerify(() => findChild(app.contentItem, "configurationPage") === null)
        verify(child("controllerPage").visible)
    }

    // The planned start is typed as HH:MM and saved when the field is left; "Effacer" removes it.
    function test_plannedStart() {
        mouseClick(child("configurationButton"))
        tryVerify(() => child("configurationPage").StackView.status === StackView.Active)
        const field = child("plannedStartField")
        compare(field.text, "")
        verify(!child("clearPlannedStartButton").enabled)
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_2)
        keyClick(Qt.Key_7) // not an hour: the field refuses it
        compare(field.text, "2")
        for (const key of "0:45")
            keyClick(key)
        compare(field.text, "20:45")
        keyClick(Qt.Key_Return)
        compare(Show.plannedStart, "20:45")
        verify(child("clearPlannedStartButton").enabled)
        mouseClick(child("clearPlannedStartButton"))
        compare(Show.plannedStart, "")
        compare(field.text, "")
    }

    // Overtime is a show setting beside the plan; the row follows it.
    function test_overtimeSwitch() {
        mouseClick(child("configurationButton"))
        tryVerify(() => child("configurationPage").StackView.status === StackView.Active)
        const row = child("overtimeRow")
        verify(!Show.overtime)
        compare(row.iconName, "timer_off")
        compare(row.iconColor, Theme.grey)
        mouseClick(row.toggle)
        verify(Show.overtime)
        tryVerify(() => row.toggle.checked)
        compare(row.iconName, "timer")
        compare(row.iconColor, Theme.red)
        Show.setOvertime(false)
        tryVerify(() => !row.toggle.checked)
    }
}
