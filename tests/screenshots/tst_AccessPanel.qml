import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The Accès panel with a pairing link made and three browsers paired.
TestCase {
    name: "AccessPanel"
    when: windowShown

    function test_accessPanel() {
        Show.reset()
        Show.pairBrowser("regie", "MacBook régie", "192.168.1.30")
        Show.pairBrowser("plateau", "iPad plateau cour", "192.168.1.41")
        Show.pairBrowser("lecture", "Écran loges", "192.168.1.52")
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        findChild(app.contentItem, "configurationButton").clicked()
        tryVerify(() => findChild(app.contentItem, "accessPanel") !== null)
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        const access = findChild(app.contentItem, "accessPanel")
        findChild(access, "pairingRoleBox").currentIndex = 1
        findChild(access, "createPairingButton").clicked()
        tryVerify(() => findChild(access, "pairingCode").text.length === 9)
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        flick.contentY = Math.max(0, access.mapToItem(flick.contentItem, 0, 0).y - 16)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("access_panel.png"))
        app.closeConfirmed = true
        Show.reset()
    }
}
