import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The event network's panel with a broker set that refuses the link, as the operator sees it.
TestCase {
    name: "BrokerPanel"
    when: windowShown

    function test_brokerPanel() {
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        findChild(app.contentItem, "configurationButton").clicked()
        tryVerify(() => findChild(app.contentItem, "brokerPanel") !== null)
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        const panel = findChild(app.contentItem, "brokerPanel")
        findChild(panel, "brokerUrlField").text = "mqtt://127.0.0.1:1"
        findChild(panel, "brokerRoomField").text = "salle-a"
        findChild(panel, "brokerApply").clicked()
        tryVerify(() => findChild(panel, "brokerStatus").text.startsWith("Non connecté"), 5000)
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        flick.contentY = Math.max(0, Math.min(panel.mapToItem(flick.contentItem, 0, 0).y - 16,
                                              flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("broker_panel.png"))
        findChild(panel, "brokerUrlField").text = ""
        findChild(panel, "brokerRoomField").text = ""
        findChild(panel, "brokerApply").clicked()
        app.closeConfirmed = true
        Show.reset()
    }
}
