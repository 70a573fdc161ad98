import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "RemoteControlPanel"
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
        mouseClick(child("configurationButton"))
        tryVerify(() => findChild(app.contentItem, "remoteControlPanel") !== null)
        const navigator = child("navigator")
        tryVerify(() => !navigator.busy)
        // The panel stands below others on the page: scroll it into the window.
        const flick = child("configurationScroller").contentItem
        const top = child("remoteControlPanel").mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        if (child("oscSwitch").checked)
            mouseClick(child("oscSwitch"))
        app.closeConfirmed = true
        Show.reset()
    }

    function child(name) {
        const item = findChild(app.contentItem, name)
        verify(item, "no item named " + name)
        return item
    }

    function test_tokenShownCopiedAndRegenerated() {
        const token = child("tokenText")
        compare(token.text, "••••••••••••••••")
        compare(child("showTokenButton").Accessible.name, "Afficher le jeton")
        mouseClick(child("showTokenButton"))
        compare(token.text.length, 32)
        compare(child("showTokenButton").text, "Masquer")
        const before = token.text

        mouseClick(child("copyTokenButton"))
        tryCompare(child("messageBarText"), "text", "Jeton copié")

        mouseClick(child("regenerateTokenButton"))
        const dialog = child("remoteControlPanel").regenerateDialog
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        compare(token.text, before)

        mouseClick(child("regenerateTokenButton"))
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "confirmButton"))
        tryVerify(() => token.text !== before)
        compare(token.text.length, 32)
        tryCompare(child("messageBarText"), "text", "Nouveau jeton créé, l'ancien ne fonctionne plus")
        tryVerify(() => !dialog.visible)
        mouseClick(child("showTokenButton"))
        compare(token.text, "••••••••••••••••")
    }

    function test_oscSwitchAndPort() {
        const field = child("oscPortField")
        const status = child("oscStatus")
        compare(status.text, "OSC désactivé")
        const initial = field.text

        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of "70000")
            keyClick(c)
        verify(child("oscPortError").visible)
        compare(child("oscPortError").text, "Port entre 1 et 65535")
        keyClick(Qt.Key_Return)
        tryCompare(field, "text", initial)
        verify(!child("oscPortError").visible)

        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of "18000")
            keyClick(c)
        keyClick(Qt.Key_Return)
        mouseClick(child("oscSwitch"))
        verify(child("oscSwitch").checked)
        tryCompare(status, "text", "En écoute sur le port UDP 18000")
        verify(child("oscTargets").text.indexOf("127.0.0.1:18000") >= 0)

        mouseClick(child("oscSwitch"))
        tryCompare(status, "text", "OSC désactivé")
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of initial)
            keyClick(c)
        keyClick(Qt.Key_Return)
    }

    function test_everyControlHasAName() {
        for (const name of ["httpSwitch", "oscSwitch", "oscPortField", "showTokenButton", "copyTokenButton",
                            "regenerateTokenButton"])
            verify(child(name).Accessible.name !== "", name)
        verify(child("httpExample_0").visible)
        verify(child("oscExample_0").visible)
    }
}
