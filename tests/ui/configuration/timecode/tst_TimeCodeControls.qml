import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "TimeCodeControls"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        // Loopback only: the listeners of these tests hear nothing from any other machine.
        Show.setTimecodeInterfaceSetting("127.0.0.1")
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        mouseClick(child("configurationButton"))
        tryVerify(() => findChild(app.contentItem, "timeCodeControls") !== null)
        tryVerify(() => !child("navigator").busy)
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        app.closeConfirmed = true
        Show.reset()
        Show.setTimecodeInterfaceSetting("")
    }

    function child(name) {
        const item = findChild(app.contentItem, name)
        verify(item, "no item named " + name)
        return item
    }

    function listenButton() {
        return child("listenButton")
    }

    // The diagnostic box's lines, as shown.
    function diagnosticLines() {
        const lines = []
        for (let i = 0; i < 6; ++i) {
            const line = child("diagnosticLine" + i)
            if (line.visible)
                lines.push(line.text)
        }
        return lines
    }

    function test_switchesReachTheIngestor() {
        compare(child("protocolCountBadge").text, "1 protocole sélectionné")
        verify(child("startHint").visible)
        verify(!child("activeProtocolsBlock").visible)
        compare(listenButton().text, "Démarrer l'écoute")

        mouseClick(child("artNetSwitch"))
        mouseClick(child("proDjLinkSwitch"))
        mouseClick(child("rtpMidiSwitch"))
        verify(!child("artNetSwitch").on)
        compare(child("protocolCountBadge").text, "2 protocoles sélectionnés")
        compare(Show.timecodeSettings().protocols, ["prodjlink", "rtpmidi"])
        verify(!Show.timecodeIngestor().listening)

        mouseClick(listenButton())
        let ingestor = Show.timecodeIngestor()
        verify(ingestor.listening)
        verify(!ingestor.artNet)
        verify(ingestor.proDjLink)
        verify(ingestor.rtpMidi)
        compare(ingestor.networkInterface, "127.0.0.1")
        verify(Show.timecodeListeningSetting())
        compare(listenButton().text, "Arrêter l'écoute")
        verify(!child("protocolCountBadge").visible)
        verify(!child("startHint").visible)
        verify(child("waitingBlock").visible)
        verify(diagnosticLines().includes("• Interface: 127.0.0.1"))
        // No Art-Net socket, so no Art-Net diagnostic.
        compare(child("diagnosticTitle").text, "Diagnostic TimeCode:")
        verify(!diagnosticLines().includes("• Port UDP 6454 ouvert"))
        verify(child("activeProtocolsBlock").visible)
        verify(!child("noProtocolLine").visible)
        compare(child("activeInterfaceLine").text, "Interface: 127.0.0.1")

        // Switched while listening: the listeners start anew with the switches.
        mouseClick(child("proDjLinkSwitch"))
        mouseClick(child("rtpMidiSwitch"))
        verify(child("noProtocolLine").visible)
        ingestor = Show.timecodeIngestor()
        verify(ingestor.listening)
        verify(!ingestor.artNet && !ingestor.proDjLink && !ingestor.rtpMidi)

        mouseClick(listenButton())
        verify(!Show.timecodeIngestor().listening)
        verify(!Show.timecodeListeningSetting())
        compare(child("protocolCountBadge").text, "0 protocole sélectionné")
    }

    // A screen reader's toggle changes the setting as a click does, on every switch row.
    function test_accessibleToggleChangesTheSetting_data() {
        return [{tag: "press", action: "Press"}, {tag: "toggle", action: "Toggle"}]
    }

    function test_accessibleToggleChangesTheSetting(data) {
        const row = child("proDjLinkSwitch")
        const toggle = child("proDjLinkSwitchSwitch")
        verify(!row.on)
        verify(Show.doAccessibleAction(toggle, data.action))
        tryVerify(() => row.on)
        verify(toggle.checked)
        compare(Show.timecodeSettings().protocols, ["artnet", "prodjlink"])
        verify(Show.doAccessibleAction(toggle, data.action))
        tryVerify(() => !row.on)
        verify(!toggle.checked)
        compare(Show.timecodeSettings().protocols, ["artnet"])
    }

    // Every protocol on: the four are listed. The rate read from the audio and its level follow the
    // LTC as it comes, and the last signal reads in words.
    function test_ltcRateAndLevelFollowTheAudio() {
        mouseClick(child("proDjLinkSwitch"))
        mouseClick(child("rtpMidiSwitch"))
        mouseClick(child("ltcSwitch"))
        mouseClick(listenButton())
        verify(child("activeProtocolLine3").visible)
        compare(child("activeProtocolLine3").text, "• LTC (entrée audio)")
        verify(child("ltcRateLine").visible)
        compare(child("ltcRateLine").text, "Cadence détectée: aucune")
        compare(child("ltcLevelMeter").value, 0)

        Show.playLtc(25, 0, 1)
        compare(child("ltcRateLine").text, "Cadence détectée: 25 i/s")
        verify(child("ltcLevelMeter").value > 0.7, child("ltcLevelMeter").value)
        tryVerify(() => child("lastSignalBlock").visible)
        compare(child("signalLine0").text, "Protocole: LTC (audio)")
        compare(child("signalLine2").text, "Cadence: 25 i/s")
        mouseClick(listenButton())
        compare(child("ltcLevelMeter").value, 0)
    }

    function test_artNetOverLoopbackShowsTheLastSignal() {
        if (!Show.udpPortIsFree(6454))
            skip("UDP port 6454 is taken on this machine")
        mouseClick(listenButton())
        verify(Show.timecodeIngestor().artNet)
        Show.sendArtNetTimecode(2, 3, 4, 5, 2)
        tryVerify(() => child("lastSignalBlock").visible)
        verify(!child("waitingBlock").visible)
        compare(child("signalLine0").text, "Protocole: Art-Net")
        compare(child("signalLine1").text, "Timecode: 02:03:04:05")
        compare(child("signalLine2").text, "Cadence: 29,97 i/s")
        compare(child("signalLine3").text, "Drop frame: oui")
        compare(child("signalLine4").text, "Source: UDP 6454 (127.0.0.1)")
        verify(child("signalLine5").text.startsWith("Reçu le: "))
        // Live, the show holds it; four frames later it is lost and leaves the show.
        verify(child("signalLostLabel").visible || Show.showTimecode() === "02:03:04:05")
        tryVerify(() => child("signalLostLabel").visible)
        compare(Show.showTimecode(), "")
        compare(child("signalLine1").text, "Timecode: 02:03:04:05")

        // A new signal takes over at once.
        Show.sendArtNetTimecode(2, 3, 4, 6, 1)
        tryCompare(child("signalLine1"), "text", "Timecode: 02:03:04:06")
        compare(child("signalLine2").text, "Cadence: 25 i/s")

        mouseClick(listenButton())
        verify(!child("lastSignalBlock").visible)
        verify(!child("signalLostLabel").visible)
        verify(child("startHint").visible)
        tryVerify(() => Show.showTimecode() === "")
    }

    function test_aChosenInterfaceIsStored() {
        const box = child("timecodeInterfaceBox")
        // The stored loopback address is no entry of the list but still shows.
        compare(box.displayText, "127.0.0.1")
        compare(box.currentIndex, -1)
        mouseClick(box)
        tryVerify(() => box.popup.opened)
        // The first entry: every interface, this machine's loopback included.
        const entry = box.popup.contentItem.itemAtIndex(0)
        verify(entry)
        compare(entry.text, "Toutes les interfaces")
        mouseClick(entry)
        tryVerify(() => !box.popup.opened)
        compare(box.currentValue, "any")
        compare(box.displayText, "Toutes les interfaces")
        compare(Show.timecodeInterfaceSetting(), "")
        mouseClick(listenButton())
        compare(Show.timecodeIngestor().networkInterface, "any")
    }
}
