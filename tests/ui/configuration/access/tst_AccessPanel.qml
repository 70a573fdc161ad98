import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "AccessPanel"
    when: windowShown

    property var app

    function child(name) { return findChild(app.contentItem, name) }

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        Show.pairBrowser("plateau", "iPad cour", "192.168.1.41")
        Show.pairBrowser("lecture", "Écran loges", "192.168.1.52")
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        app.requestActivate()
        waitForRendering(app.contentItem)
        mouseClick(child("configurationButton"))
        tryVerify(() => child("accessPanel") !== null)
        tryVerify(() => !child("navigator").busy)
        const flick = child("configurationScroller").contentItem
        const top = child("accessPanel").mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        app.closeConfirmed = true
        Show.reset()
    }

    // Every button of the panel, found by its accessible name.
    function buttonsOf(item, found) {
        for (let i = 0; i < item.children.length; ++i) {
            const c = item.children[i]
            if (c instanceof Button)
                found.push(c)
            buttonsOf(c, found)
        }
        return found
    }

    function test_pairingShowsTheCodeAndItsLink() {
        verify(!child("pairingCode").visible)
        mouseClick(child("createPairingButton"))
        tryVerify(() => child("pairingCode").text.length === 9)
        verify(child("pairingCode").visible)
        verify(child("pairingUrl").text.endsWith("/pair#" + child("pairingCode").text))
        compare(child("pairingQrCode").text, child("pairingUrl").text)
        verify(child("pairingText").text.startsWith("Régie · valable jusqu'à "))
    }

    function test_sessionsAreRevoked() {
        const buttons = buttonsOf(child("accessPanel"), [])
        for (const button of buttons)
            verify(button.Accessible.name !== "", button.text)
        const revoke = buttons.filter(b => b.Accessible.name === "Révoquer la session iPad cour")
        compare(revoke.length, 1)
        mouseClick(revoke[0])
        tryVerify(() => buttonsOf(child("accessPanel"), []).filter(b => b.text === "Révoquer").length === 1)
        mouseClick(child("revokeAllButton"))
        tryVerify(() => !child("revokeAllButton").enabled)
    }
}
