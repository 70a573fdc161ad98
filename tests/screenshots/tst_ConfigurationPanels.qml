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
        Show.setLogo("/hosted_images/logo_conference.png", 1.5, "top-right")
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
        timecode.viewModel.proDjLink = true
        timecode.viewModel.chooseDjLinkPlayer(2)
        // Without a sound server the panel shows that no audio input was found.
        timecode.viewModel.ltc = true
        const portFree = Show.udpPortIsFree(6454)
        timecode.viewModel.toggleListening()
        if (portFree) {
            Show.sendArtNetTimecode(1, 12, 45, 17, 1)
            tryVerify(() => timecode.viewModel.hasSignal, 3000)
        }
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("timecode_controls.png"))

        // Further down: the sources in use and present, and their priority.
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const priority = findChild(app.contentItem, "priorityBlock")
        const bottom = priority.mapToItem(flick.contentItem, 0, priority.height).y + 16
        flick.contentY = Math.max(0, Math.min(bottom - flick.height, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("timecode_sources.png"))

        // LTC as it comes: the rate read from the audio, the level, the last signal.
        Show.playLtc(25, 0, 1)
        tryVerify(() => timecode.viewModel.signalLines[0] === "Protocole: LTC (audio)", 3000)
        const signal = findChild(timecode, "lastSignalBlock")
        flick.contentY = Math.max(0, signal.mapToItem(flick.contentItem, 0, 0).y - 200)
        waitForRendering(app.contentItem)
        grabImage(app.contentItem).save(Show.screenshotPath("timecode_ltc.png"))

        const look = findChild(app.contentItem, "viewerCustomizationControls")
        look.viewModel.setBackgroundAddress("https://exemple.com/images/fond_scene.jpg")
        look.viewModel.showCurrentTime = true
        flick.contentY = Math.max(0, look.mapToItem(flick.contentItem, 0, 0).y - 16)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("viewer_customization.png"))
        app.closeConfirmed = true
        Show.reset()
        Show.setTimecodeInterfaceSetting("")
    }

    // The chimes: orange and red on, the volume at half, the output list.
    function test_soundsPanel() {
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        const app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        findChild(app.contentItem, "configurationButton").clicked()
        tryVerify(() => findChild(app.contentItem, "soundsPanel") !== null)
        tryVerify(() => !findChild(app.contentItem, "navigator").busy)
        const sounds = findChild(app.contentItem, "soundsPanel")
        sounds.viewModel.setChime("warning", true)
        sounds.viewModel.setChime("danger", true)
        sounds.viewModel.setVolume(0.5)
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        flick.contentY = Math.max(0, sounds.mapToItem(flick.contentItem, 0, 0).y - 16)
        waitForRendering(app.contentItem)
        wait(300)
        grabImage(app.contentItem).save(Show.screenshotPath("sounds_panel.png"))
        app.closeConfirmed = true
        Show.reset()
    }
}
