import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "TalkbackBar"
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

    function test_noteFromTheStageUntilSeen() {
        const bar = child("talkbackBar")
        verify(!bar.visible)
        Show.sendTalkback("Tablette cour", "Micro <b>HS</b>")
        tryVerify(() => bar.visible)
        tryVerify(() => bar.height > 0)
        compare(child("talkbackText").text, "Micro <b>HS</b>")
        compare(child("talkbackText").textFormat, Text.PlainText)
        verify(child("talkbackSender").text.startsWith("Tablette cour · "))
        compare(child("talkbackAcknowledgeButton").Accessible.name, "Marquer la note comme vue")

        mouseClick(child("talkbackHistoryButton"))
        tryVerify(() => bar.historyPopup.opened)
        bar.historyPopup.close()

        mouseClick(child("talkbackAcknowledgeButton"))
        tryVerify(() => !bar.visible)
    }
}
