import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "TimerEditorDialog"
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

    function dialog() {
        return child("controllerPage").editorDialog
    }

    function field(name) {
        const item = findChild(dialog().contentItem, name)
        verify(item, "no field named " + name)
        return item
    }

    function footerButton(name) {
        return findChild(dialog().footer, name)
    }

    // Replaces the field's text by typing, as the operator would.
    function type(fieldName, text) {
        const target = field(fieldName)
        mouseClick(target)
        tryVerify(() => target.activeFocus)
        target.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of text)
            keyClick(c === "\n" ? Qt.Key_Return : c)
    }

    function row(index) {
        let found = null
        tryVerify(() => (found = findChild(child("timerList"), "timerRow_" + index)) !== null)
        return found
    }

    function openNew() {
        mouseClick(child("newTimerButton"))
        tryVerify(() => dialog().opened)
    }

    function test_newTimerIsCheckedThenSaved() {
        openNew()
        compare(dialog().title, "Nouveau timer")
        compare(field("titleField").text, "")
        compare(field("minutesField").text, "0")
        compare(field("secondsField").text, "0")

        mouseClick(footerButton("saveButton"))
        tryCompare(app.messageBar, "text", "Le titre est requis")
        verify(app.messageBar.visible)
        verify(dialog().opened)

        type("titleField", "Keynote")
        mouseClick(footerButton("saveButton"))
        tryCompare(app.messageBar, "text", "La durée doit être supérieure à 0")
        verify(dialog().opened)

        mouseClick(findChild(dialog().contentItem, "preset_2m"))
        compare(field("minutesField").text, "2")
        type("secondsField", "1x5")
        compare(field("secondsField").text, "15")
        type("notesField", "Micro\nHF")
        mouseClick(footerButton("saveButton"))
        tryVerify(() => !dialog().visible)
        compare(Show.timerCount, 1)
        compare(Show.timerTitle(0), "Keynote")
        compare(Show.timerDurationMs(0), 135000)
    }

    function test_editKeepsTheTimerAndCancelChangesNothing() {
        const id = Show.addTimer("Pause", "Ada", 90000)
        const row = testCase.row(0)
        mouseClick(findChild(row, "editButton"))
        tryVerify(() => dialog().opened)
        compare(dialog().title, "Modifier le timer")
        compare(field("titleField").text, "Pause")
        compare(field("speakerField").text, "Ada")
        compare(field("minutesField").text, "1")
        compare(field("secondsField").text, "30")

        type("titleField", "Pause longue")
        mouseClick(footerButton("cancelButton"))
        tryVerify(() => !dialog().visible)
        compare(Show.timerTitle(0), "Pause")

        mouseClick(findChild(row, "editButton"))
        tryVerify(() => dialog().opened)
        compare(field("titleField").text, "Pause")
        type("titleField", "Pause longue")
        mouseClick(footerButton("saveButton"))
        tryVerify(() => !dialog().visible)
        compare(Show.timerCount, 1)
        compare(Show.timerId(0), id)
        compare(Show.timerTitle(0), "Pause longue")
        compare(Show.timerSpeaker(0), "Ada")
        compare(Show.timerDurationMs(0), 90000)
    }
}
