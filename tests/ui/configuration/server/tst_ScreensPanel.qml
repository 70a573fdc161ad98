import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ScreensPanel"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        Show.useServerPort(28650)
        Show.startServer()
        verify(Show.serverRunning)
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

    // The panel stands under the server's, in a region that scrolls: bring it into view.
    function showPanel() {
        const region = child("serverRegion")
        const panel = child("screensPanel")
        region.contentY = Math.max(0, Math.min(panel.mapToItem(region.contentItem, 0, 0).y,
                                               region.contentHeight - region.height))
        waitForRendering(app.contentItem)
    }

    function test_listCountedInTheTitleBarNamedAndIdentified() {
        verify(child("screensEmpty").visible)
        compare(child("serverStatusText").text, "Serveur actif · 0 écran")
        verify(Show.connectDisplay("v-hall", "?only=timer"))
        verify(Show.connectDisplay("v-stage", ""))
        tryCompare(child("screensCount"), "text", "2 écrans")
        compare(child("serverStatusText").text, "Serveur actif · 2 écrans")
        verify(!child("screensEmpty").visible)
        tryVerify(() => findChild(app.contentItem, "screenAddress1") !== null)
        tryCompare(child("screenAddress0"), "text", "127.0.0.1 · only=timer")
        tryCompare(child("screenAddress1"), "text", "127.0.0.1 · par défaut")

        Show.sendDisplayFigures(0, 12, -2500)
        tryVerify(() => child("screenFigures0").text.startsWith("Aller-retour 12 ms · Décalage −2,5 s · "),
                  5000, child("screenFigures0").text)

        showPanel()
        const field = child("screenName0")
        tryVerify(() => field.enabled)
        mouseClick(field)
        tryVerify(() => field.activeFocus)
        // The name replaces whatever an earlier run left under this display's id.
        keyClick(Qt.Key_A, Qt.ControlModifier)
        for (const key of "Salle A")
            keyClick(key)
        keyClick(Qt.Key_Return)
        compare(field.text, "Salle A")
        compare(child("identifyButton0").Accessible.name, "Identifier l'écran Salle A")

        mouseClick(child("identifyButton0"))
        tryVerify(() => Show.identifiedNames(0).length === 1)
        compare(Show.identifiedNames(0)[0], "Salle A")
        compare(Show.identifiedNames(1).length, 0)
        mouseClick(child("identifyButton1"))
        tryVerify(() => Show.identifiedNames(1).length === 1)
        compare(Show.identifiedNames(1)[0], "Écran 127.0.0.1")
    }

    // A screen's view and its own blackout, chosen on its row, go to that display alone.
    function test_roleChosenOnTheRow() {
        verify(Show.connectDisplay("v-hall", ""))
        // An id of this run alone: what earlier runs chose stays with theirs.
        verify(Show.connectDisplay("v-stage-" + Date.now(), "?only=timer"))
        tryVerify(() => findChild(app.contentItem, "screenView1") !== null)
        tryVerify(() => Show.lastRole(1) !== "")
        showPanel()
        const view = child("screenView1")
        tryVerify(() => view.enabled)
        compare(view.displayText, "Selon l'adresse")
        compare(view.Accessible.name, "Vue de l'écran 127.0.0.1 · only=timer")
        view.forceActiveFocus()
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Down)
        tryVerify(() => Show.lastRole(1) === '{"view":"schedule","blackout":false}')
        compare(view.displayText, "Planning")
        const blackout = child("screenBlackout1")
        mouseClick(blackout)
        tryVerify(() => Show.lastRole(1) === '{"view":"schedule","blackout":true}')
        verify(blackout.checked)
        compare(Show.lastRole(0), '{"view":null,"blackout":false}')
    }

    // A display that has not introduced itself has no id to keep a name under.
    function test_displayWithoutIdWaits() {
        verify(Show.connectDisplay("", ""))
        tryCompare(child("screensCount"), "text", "1 écran")
        tryVerify(() => findChild(app.contentItem, "screenName0") !== null)
        const field = child("screenName0")
        verify(!field.enabled)
        compare(field.placeholderText, "En attente de l'écran…")
    }

    function test_serverStoppedEmptiesTheList() {
        verify(Show.connectDisplay("v-hall", ""))
        tryCompare(child("screensCount"), "text", "1 écran")
        Show.reset()
        tryCompare(child("screensCount"), "text", "0 écran")
        compare(child("serverStatusText").text, "Serveur arrêté")
        verify(child("screensEmpty").visible)
    }
}
