import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "TimerExportImportWidget"
    when: windowShown

    property var app
    property var panel

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        openConfiguration()
    }

    function cleanup() {
        app.closeConfirmed = true
        Show.reset()
    }

    function openConfiguration() {
        mouseClick(findChild(app.contentItem, "configurationButton"))
        let page = null
        tryVerify(() => (page = findChild(app.contentItem, "configurationPage")) !== null
                  && page.StackView.status === StackView.Active)
        tryVerify(() => (panel = findChild(app.contentItem, "timerExportImportWidget")) !== null)
        // The panel stands below others on the page: scroll it into the window.
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const top = panel.mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
    }

    function button(name) {
        const found = findChild(panel, name)
        verify(found, "no button named " + name)
        return found
    }

    function expectMessage(kind, text) {
        tryVerify(() => app.messageBar.opened && app.messageBar.text.startsWith(text), 5000, app.messageBar.text)
        compare(app.messageBar.kind, kind)
    }

    function test_exportWithoutTimers() {
        mouseClick(button("exportCsvButton"))
        expectMessage("error", "Aucun timer à exporter")
        verify(button("exportCsvButton").enabled)
    }

    function test_exportWritesToDocuments_data() {
        return [
            { tag: "csv", button: "exportCsvButton", text: "Export CSV réussi!\nFichier sauvegardé: " },
            { tag: "csv ;", button: "exportCsvSemicolonButton", text: "Export CSV réussi!\nFichier sauvegardé: " },
            { tag: "json", button: "exportJsonButton", text: "Export JSON réussi!\nFichier sauvegardé: " },
        ]
    }
    function test_exportWritesToDocuments(data) {
        Show.addTimer("Ouverture", "", 300000)
        mouseClick(button(data.button))
        expectMessage("success", data.text)
        verify(app.messageBar.text.includes("/Documents/timers_"), app.messageBar.text)
    }

    function test_importButtonsWaitForTheDialog() {
        mouseClick(button("importCsvButton"))
        compare(Show.lastFileDialog, "open|Importer des timers CSV|csv")
        compare(Show.lastFileDialogFolder(), "documents")
        verify(Show.fileDialogOpen)
        verify(!button("importCsvButton").enabled)
        verify(!button("importJsonButton").enabled)
        verify(button("importCsvButton").busy)
        verify(button("exportCsvButton").enabled)
        Show.cancelNextFileDialog()
        tryVerify(() => button("importCsvButton").enabled)
        verify(button("importJsonButton").enabled)
        wait(50)
        verify(!app.messageBar.opened)
        compare(Show.timerCount, 0)
    }

    function test_importFile_data() {
        const header = "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge (minutes),Notes\n"
        return [
            { tag: "csv", button: "importCsvButton", name: "t.csv",
              content: header + "\"Un\",\"\",\"5\",\"1\",\"0\",\"\"\n\"Deux\",\"Ada\",\"10\",\"2\",\"1\",\"\"\n\"Trois\",\"\",\"1\",\"0\",\"0\",\"\"\n",
              kind: "success", text: "Import CSV réussi!\n3 timer(s) importé(s)", count: 5 },
            { tag: "csv header only", button: "importCsvButton", name: "h.csv", content: header,
              kind: "error", text: "Aucun timer trouvé dans le fichier CSV", count: 2 },
            { tag: "json not a timer list", button: "importJsonButton", name: "bad.json", content: "[1, 2]",
              kind: "error", text: "Aucun timer trouvé dans le fichier JSON", count: 2 },
        ]
    }
    function test_importFile(data) {
        Show.addTimer("Avant 1", "", 60000)
        Show.addTimer("Avant 2", "", 60000)
        const path = Show.scratchPath(data.name)
        verify(Show.writeTextFile(path, data.content))
        Show.answerNextFileDialog(path)
        mouseClick(button(data.button))
        expectMessage(data.kind, data.text)
        compare(Show.timerCount, data.count)
        compare(Show.timerTitle(0), "Avant 1")
        if (data.count === 5)
            compare([Show.timerTitle(2), Show.timerTitle(3), Show.timerTitle(4)], ["Un", "Deux", "Trois"])
        verify(button("importCsvButton").enabled)
    }

    // The same export imported twice gives two copies of each timer, each with an id of its own:
    // either copy can be deleted and the other still plays.
    function test_sameExportImportedTwice() {
        Show.addTimer("Keynote", "Ada", 120000)
        mouseClick(button("exportJsonButton"))
        expectMessage("success", "Export JSON réussi!")
        const exported = app.messageBar.text.split("Fichier sauvegardé: ")[1]
        Show.reset()

        Show.answerNextFileDialog(exported)
        mouseClick(button("importJsonButton"))
        expectMessage("success", "Import JSON réussi!\n1 timer(s) importé(s)")
        compare(app.messageBar.text, "Import JSON réussi!\n1 timer(s) importé(s)")
        tryVerify(() => button("importJsonButton").enabled)
        Show.answerNextFileDialog(exported)
        mouseClick(button("importJsonButton"))
        tryCompare(Show, "timerCount", 2)
        tryCompare(app.messageBar, "text", "Import JSON réussi!\n1 timer(s) importé(s) "
                   + "(1 déjà présent(s) dans la liste: nouvel identifiant attribué)")
        const first = Show.timerId(0)
        const second = Show.timerId(1)
        verify(first !== second)

        mouseClick(findChild(app.contentItem, "backButton"))
        let controller = null
        tryVerify(() => (controller = findChild(app.contentItem, "controllerPage")) !== null
                  && controller.StackView.status === StackView.Active)
        const list = findChild(controller, "timerList")
        let row = null
        tryVerify(() => (row = findChild(list, "timerRow_0")) !== null)
        mouseClick(findChild(row, "deleteButton"))
        tryVerify(() => controller.deleteDialog.opened)
        mouseClick(findChild(controller.deleteDialog.footer, "confirmButton"))
        tryCompare(Show, "timerCount", 1)
        compare(Show.timerId(0), second)
        tryVerify(() => !controller.deleteDialog.visible)

        tryVerify(() => (row = findChild(list, "timerRow_0")) !== null && row.title === "Keynote")
        mouseClick(findChild(row, "playButton"))
        compare(Show.currentId, second)
        tryVerify(() => Show.running)
        verify(row.isCurrent)
    }
}
