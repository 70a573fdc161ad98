import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The timecode and display panels as the operator sees them during a show.
TestCase {
    name: "ConfigurationPanels"
    when: windowShown

    function test_timecodeAndCustomizationPanels() {
        Show.reset()
        Show.setTimecodeInterfaceSetting("127.0.0.1")
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        findChild(app.contentItem, "configurationButton").clicked()
        tryVerify(() => findChild(app.contentItem, "timeCodeControls") !== null)
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        const timecode = findChild(app.contentItem, "timeCodeControls")
        timecode.viewModel.rtpMidi = true
        timecode.viewModel.toggleListening()
        if (Show.udpPortIsFree(6454) || Show.timecodeIngestor().listening)
            Show.sendArtNetTimecode(1, 12, 45, 17, 1)
        tryVerify(() => timecode.viewModel.hasSignal, 3000)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("configuration_panels.png"))
        app.closeConfirmed = true
        Show.reset()
        Show.setTimecodeInterfaceSetting("")
    }
}
