import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "AdvancedControls"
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

    function test_switchesDriveTheShow_data() {
        return [
            { tag: "automatic advance", row: "autoAdvanceRow", flag: "autoAdvance",
              onIcon: "playlist_play", offIcon: "skip_next", onColor: Theme.green },
            { tag: "blackout", row: "blackoutRow", flag: "blackout",
              onIcon: "visibility_off", offIcon: "visibility", onColor: Theme.red },
        ]
    }
    function test_switchesDriveTheShow(data) {
        const row = child(data.row)
        const toggle = row.toggle
        verify(!Show[data.flag])
        compare(row.iconName, data.offIcon)
        compare(row.iconColor, Theme.grey)

        mouseClick(toggle)
        verify(Show[data.flag])
        tryVerify(() => toggle.checked)
        compare(row.iconName, data.onIcon)
        compare(row.iconColor, data.onColor)

        // A tap anywhere on the row turns the switch back.
        mouseClick(row, 40, row.height / 2)
        verify(!Show[data.flag])
        tryVerify(() => !toggle.checked)
        compare(row.iconName, data.offIcon)
    }

    function test_followsAChangeMadeElsewhere() {
        Show.setBlackout(true)
        verify(child("blackoutRow").toggle.checked)
        compare(child("blackoutRow").iconName, "visibility_off")
        Show.setBlackout(false)
        verify(!child("blackoutRow").toggle.checked)
    }
}
