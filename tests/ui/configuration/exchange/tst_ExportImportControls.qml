import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ExportImportControls"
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
        mouseClick(findChild(app.contentItem, "configurationButton"))
        let page = null
        tryVerify(() => (page = findChild(app.contentItem, "configurationPage")) !== null
                  && page.StackView.status === StackView.Active)
        tryVerify(() => (panel = findChild(app.contentItem, "exportImportControls")) !== null)
        // The panel stands below others on the page: scroll it into the window.
        const flick = findChild(app.contentItem, "configurationScroller").contentItem
        const top = panel.mapToItem(flick.contentItem, 0, 0).y - 16
        flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        app.closeConfirmed = true
        Show.reset()
    }

    function click(name) {
        const button = findChild(panel, name)
        verify(button, "no button named " + name)
        mouseClick(button)
    }

    function expectMessage(kind, text) {
        tryVerify(() => app.messageBar.opened)
        compare(app.messageBar.kind, kind)
        compare(app.messageBar.text, text)
    }

    function test_export_data() {
        return [
            { tag: "cancelled", file: "", kind: "warning", text: "Export annulé" },
            { tag: "written", file: "export.json", kind: "success", text: "✅ Configuration exportée avec succès" },
            { tag: "failed write", file: "missing/export.json", kind: "error",
              text: "❌ Erreur lors de l'export: impossible d'écrire " },
        ]
    }
    function test_export(data) {
        Show.addTimer("Ouverture", "", 300000)
        click("exportConfigurationButton")
        verify(Show.fileDialogOpen)
        verify(Show.lastFileDialog.startsWith("save|Exporter la configuration|chronel_config_"))
        if (data.file === "")
            Show.cancelNextFileDialog()
        else
            Show.answerNextFileDialog(Show.scratchPath(data.file))
        tryVerify(() => app.messageBar.opened)
        compare(app.messageBar.kind, data.kind)
        verify(app.messageBar.text.startsWith(data.text), app.messageBar.text)
    }

    function test_importCancelledOrUnreadable_data() {
        return [
            { tag: "cancelled", content: null, kind: "warning", text: "Import annulé" },
            { tag: "not json", content: "{ pas du json", kind: "error", text: "❌ Erreur lors de l'import: " },
            { tag: "no timers", content: "{\"auto_advance\": true}", kind: "error",
              text: "❌ Erreur lors de l'import: Exception: Configuration invalide: clé \"timers\" manquante" },
        ]
    }
    function test_importCancelledOrUnreadable(data) {
        Show.addTimer("Ouverture", "", 300000)
        if (data.content === null) {
            Show.cancelNextFileDialog()
        } else {
            const path = Show.scratchPath("bad.json")
            verify(Show.writeTextFile(path, data.content))
            Show.answerNextFileDialog(path)
        }
        click("importConfigurationButton")
        compare(Show.lastFileDialog, "open|Importer la configuration|json")
        tryVerify(() => app.messageBar.opened)
        compare(app.messageBar.kind, data.kind)
        verify(app.messageBar.text.startsWith(data.text), app.messageBar.text)
        verify(!panel.confirmDialog.visible)
        compare(Show.timerCount, 1)
        compare(Show.timerTitle(0), "Ouverture")
    }

    function writeTwoTimerConfiguration() {
        const path = Show.scratchPath("two.json")
        verify(Show.writeTextFile(path, JSON.stringify({
            version: 1, auto_advance: true,
            timers: [{ id: "x1", title: "Accueil", speaker: "", duration_ms: 600000 },
                     { id: "x2", title: "Conclusion", speaker: "", duration_ms: 120000 }]
        })))
        return path
    }

    function test_importAnsweredAnnulerChangesNothing() {
        Show.addTimer("Ouverture", "", 300000)
        // The notice of that addition is not the import's.
        tryCompare(app.messageBar, "text", "Timer « Ouverture » ajouté")
        app.messageBar.close()
        Show.answerNextFileDialog(writeTwoTimerConfiguration())
        click("importConfigurationButton")
        const dialog = panel.confirmDialog
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Importer la configuration")
        compare(dialog.text, "Cette action va remplacer tous les timers actuels par ceux du fichier importé.\n\n"
                + "2 timer(s) seront importés.\n\nVoulez-vous continuer ?")
        mouseClick(findChild(dialog.footer, "cancelButton"))
        tryVerify(() => !dialog.visible)
        compare(Show.timerCount, 1)
        compare(Show.timerTitle(0), "Ouverture")
        verify(!Show.autoAdvance)
        verify(!app.messageBar.opened)
    }

    function test_importConfirmedReplacesTheShow() {
        Show.addTimer("Ouverture", "", 300000)
        Show.answerNextFileDialog(writeTwoTimerConfiguration())
        click("importConfigurationButton")
        const dialog = panel.confirmDialog
        tryVerify(() => dialog.opened)
        mouseClick(findChild(dialog.footer, "confirmButton"))
        expectMessage("success", "✅ Configuration importée: 2 timer(s)")
        compare(Show.timerCount, 2)
        compare(Show.timerTitle(0), "Accueil")
        compare(Show.currentId, "x1")
        verify(!Show.running)
        compare(Show.remainingMs(), 600000)
        verify(Show.autoAdvance)
    }
}
