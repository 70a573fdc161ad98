import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ServerControls"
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

    function typePort(port) {
        const field = child("portField")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const digit of String(port))
            keyClick(digit)
        compare(child("serverControls").viewModel.portText, String(port))
    }

    function startServer() {
        const button = child("serverToggleButton")
        mouseClick(button)
        compare(button.text, "Démarrage...")
        verify(!button.enabled)
        mouseClick(button) // ignored while starting
        tryVerify(() => Show.serverRunning)
        tryCompare(button, "text", "Arrêter le serveur")
        verify(button.enabled)
    }

    function test_startThenStopAfterConfirming() {
        verify(!child("serverShareButton").enabled)
        compare(child("serverStatus").text, "Arrêté")
        typePort(28611)
        startServer()
        compare(Show.serverPort, 28611)
        compare(child("serverStatus").text, "En cours d'exécution")
        verify(child("serverShareButton").enabled)
        compare(child("serverStatusText").text, "Serveur actif · 0 écran")

        const dialog = child("serverControls").stopDialog
        mouseClick(child("serverToggleButton"))
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Arrêter le serveur ?")
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        verify(Show.serverRunning)
        compare(child("serverStatus").text, "En cours d'exécution")

        mouseClick(child("serverToggleButton"))
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "confirmButton"))
        tryVerify(() => !Show.serverRunning)
        compare(child("serverStatus").text, "Arrêté")
        compare(child("serverToggleButton").text, "Démarrer le serveur")
        verify(!child("serverShareButton").enabled)
    }

    function test_takenPortAnnouncesThePortReallyUsed() {
        verify(Show.occupyPort(28621))
        typePort(28621)
        startServer()
        compare(Show.serverPort, 28622)

        mouseClick(child("serverShareButton"))
        const panelDialog = child("serverControls").shareDialog
        tryVerify(() => panelDialog.opened)
        verify(panelDialog.url.startsWith("http://"))
        verify(panelDialog.url.endsWith(":28622"), panelDialog.url)
        mouseClick(findChild(panelDialog.footer, "closeShareButton"))
        tryVerify(() => !panelDialog.visible)

        mouseClick(child("shareButton"))
        const pageDialog = child("controllerPage").shareDialog
        tryVerify(() => pageDialog.opened)
        verify(pageDialog.url.endsWith(":28622/viewer"), pageDialog.url)
        mouseClick(findChild(pageDialog.footer, "closeShareButton"))
        tryVerify(() => !pageDialog.visible)
    }

    function test_lettersInThePortReadAs8080() {
        const panel = child("serverControls")
        typePort("8o8")
        // Stopped, the share address reads the field: letters read as 8080.
        verify(panel.viewModel.shareUrl().endsWith(":8080"), panel.viewModel.shareUrl())
    }

    function test_autoStartSwitchOnlySaves() {
        // The page's automatic start is polling: were it to start anything, not on a real 8080.
        Show.useServerPort(28631)
        const toggle = child("autoStartSwitch")
        const panel = child("serverControls")
        verify(!toggle.checked)
        mouseClick(toggle)
        verify(panel.viewModel.autoStart)
        verify(toggle.checked)
        verify(!Show.serverRunning)
        mouseClick(toggle)
        verify(!panel.viewModel.autoStart)
    }

    function test_shareDialogCopiesAndDrawsTheCode() {
        const dialog = child("controllerPage").shareDialog
        Show.setClipboardText("")
        dialog.url = "http://192.168.1.20:8081/viewer"
        dialog.open()
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Partager le Viewer")
        compare(findChild(dialog.contentItem, "shareUrl").text, "http://192.168.1.20:8081/viewer")
        compare(findChild(dialog.contentItem, "shareOptions").text,
                "http://192.168.1.20:8081/viewer?only=timer\n"
                + "http://192.168.1.20:8081/viewer?bg=transparent\n"
                + "http://192.168.1.20:8081/viewer?scale=1.5\n"
                + "http://192.168.1.20:8081/viewer?show=schedule\n"
                + "http://192.168.1.20:8081/viewer?show=next")
        const code = findChild(dialog.contentItem, "qrCode")
        compare(code.width, 200)
        compare(code.height, 200)
        compare(code.moduleCount, 25)
        mouseClick(findChild(dialog.contentItem, "copyUrlButton"))
        compare(Show.clipboardText(), "http://192.168.1.20:8081/viewer")
        tryCompare(app.messageBar, "text", "URL copiée dans le presse-papiers")
        verify(app.messageBar.visible)
        // The stage manager's view: its address shown, drawn and copied.
        const schedule = findChild(dialog.contentItem, "shareView1")
        compare(schedule.text, "Planning")
        compare(schedule.Accessible.name, "Vue Planning")
        mouseClick(schedule)
        tryCompare(findChild(dialog.contentItem, "shareUrl"), "text", "http://192.168.1.20:8081/viewer?show=schedule")
        compare(code.text, "http://192.168.1.20:8081/viewer?show=schedule")
        mouseClick(findChild(dialog.contentItem, "copyUrlButton"))
        compare(Show.clipboardText(), "http://192.168.1.20:8081/viewer?show=schedule")
        mouseClick(findChild(dialog.contentItem, "shareView0"))
        tryCompare(findChild(dialog.contentItem, "shareUrl"), "text", "http://192.168.1.20:8081/viewer")
        mouseClick(findChild(dialog.footer, "closeShareButton"))
        tryVerify(() => !dialog.visible)
    }
}
