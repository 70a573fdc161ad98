import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    id: testCase
    name: "ViewerCustomizationControls"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
    }

    function openPage() {
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.visible = true
        waitForRendering(app.contentItem)
        mouseClick(child("configurationButton"))
        tryVerify(() => findChild(app.contentItem, "viewerCustomizationControls") !== null)
        tryVerify(() => !child("navigator").busy)
        waitForRendering(app.contentItem)
    }

    function cleanup() {
        if (app)
            app.closeConfirmed = true
        Show.reset()
    }

    function child(name) {
        const item = findChild(app.contentItem, name)
        verify(item, "no item named " + name)
        return item
    }

    function panel() {
        return child("viewerCustomizationControls")
    }

    // Scrolls the page so that the item stands in the window, then returns it.
    function shown(name) {
        const item = child(name)
        const flick = child("configurationScroller").contentItem
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        flick.contentY = Math.max(0, Math.min(top - 100, flick.contentHeight - flick.height))
        waitForRendering(app.contentItem)
        return item
    }

    function typeText(text) {
        for (const c of text)
            keyClick(c)
    }

    function urlThroughTheDialog(text) {
        mouseClick(shown("logoButton"))
        const source = panel().logoSourceDialog
        tryVerify(() => source.opened)
        mouseClick(findChild(source.footer, "urlSourceButton"))
        const dialog = panel().logoUrlDialog
        tryVerify(() => dialog.opened)
        const field = findChild(dialog.contentItem, "urlField")
        tryVerify(() => field.activeFocus)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        typeText(text)
        mouseClick(findChild(dialog.footer, "validateUrlButton"))
        tryVerify(() => !dialog.visible)
        return field
    }

    function test_withoutLogoOnlyTheAddButton() {
        openPage()
        compare(shown("logoButton").text, "Ajouter logo")
        verify(!child("removeLogoButton").visible)
        verify(!child("logoLayoutRow").visible)
        verify(!child("logoBox").visible)
        compare(child("backgroundButton").text, "Ajouter fond")
    }

    function test_logoFromAnAddressThenRemoval() {
        openPage()
        urlThroughTheDialog("  https://exemple.com/logo.png  ")
        compare(Show.customization().logoUrl, "https://exemple.com/logo.png")
        compare(child("logoButton").text, "Changer logo")
        verify(child("logoBox").visible)
        verify(child("logoLayoutRow").visible)

        // The dialog starts from the current address; emptied, it changes nothing.
        const field = urlThroughTheDialog("")
        compare(Show.customization().logoUrl, "https://exemple.com/logo.png")

        mouseClick(shown("removeLogoButton"))
        compare(Show.customization().logoUrl, "")
        verify(!child("logoLayoutRow").visible)
        compare(app.messageBar.text, "Logo supprimé")
        compare(app.messageBar.kind, "warning")
    }

    function test_logoFromALocalFileIsHostedThenRemoved() {
        const path = Show.scratchPath("logo.png")
        verify(Show.writeTextFile(path, "not really a picture, hosted as it is"))
        openPage()
        mouseClick(shown("logoButton"))
        const source = panel().logoSourceDialog
        tryVerify(() => source.opened)
        Show.answerNextFileDialog(path)
        mouseClick(findChild(source.footer, "fileSourceButton"))
        tryVerify(() => Show.customization().logoUrl !== "")
        compare(Show.lastFileDialogFolder(), "pictures")
        verify(Show.customization().logoUrl.startsWith("/hosted_images/"), Show.customization().logoUrl)
        compare(child("logoButton").text, "Changer logo")
        tryVerify(() => !source.visible)

        mouseClick(shown("removeLogoButton"))
        compare(Show.customization().logoUrl, "")
    }

    function test_cancelledFileDialogChangesNothing() {
        openPage()
        mouseClick(shown("backgroundButton"))
        const source = panel().backgroundSourceDialog
        tryVerify(() => source.opened)
        Show.cancelNextFileDialog()
        mouseClick(findChild(source.footer, "fileSourceButton"))
        tryVerify(() => !Show.fileDialogOpen)
        compare(Show.lastFileDialogFolder(), "pictures")
        compare(Show.customization().backgroundUrl, "")
    }

    function test_cancelledAddressChangesNothing() {
        openPage()
        mouseClick(shown("backgroundButton"))
        const source = panel().backgroundSourceDialog
        tryVerify(() => source.opened)
        mouseClick(findChild(source.footer, "urlSourceButton"))
        const dialog = panel().backgroundUrlDialog
        tryVerify(() => dialog.opened)
        typeText("https://exemple.com/fond.jpg")
        mouseClick(findChild(dialog.footer, "cancelUrlButton"))
        tryVerify(() => !dialog.visible)
        compare(Show.customization().backgroundUrl, "")
    }

    function test_scaleAndCornerStartFromTheShowAndReachIt() {
        Show.setLogo("/hosted_images/logo.png", 2.5, "bottom-right")
        openPage()
        const field = shown("scaleField")
        compare(field.text, "2.5")
        const box = child("positionBox")
        compare(box.currentText, "Bas droite")

        mouseClick(field)
        field.selectAll()
        typeText("1,5")
        compare(Show.customization().logoScale, 1.0)
        field.selectAll()
        typeText("3")
        compare(Show.customization().logoScale, 3.0)

        mouseClick(box)
        tryVerify(() => box.popup.opened)
        mouseClick(box.popup.contentItem.itemAtIndex(1))
        tryVerify(() => !box.popup.visible)
        compare(Show.customization().logoPosition, "top-right")
        compare(box.currentText, "Haut droite")
    }

    function test_switchesAndReset() {
        Show.setLogo("/hosted_images/logo.png", 2.5, "bottom-left")
        openPage()
        mouseClick(shown("currentTimeSwitch"))
        mouseClick(shown("timecodeSwitch"))
        verify(Show.customization().showCurrentTime)
        verify(Show.customization().showTimecode)

        mouseClick(shown("resetCustomizationButton"))
        const look = Show.customization()
        compare(look.logoUrl, "")
        compare(look.logoScale, 1.0)
        compare(look.logoPosition, "top-left")
        verify(!look.showCurrentTime)
        verify(!look.showTimecode)
        verify(!child("currentTimeSwitch").on)
        Show.setLogo("/hosted_images/logo.png", 1.0, "top-left")
        compare(shown("scaleField").text, "1.0")
        compare(child("positionBox").currentText, "Haut gauche")
    }

    function test_previewOpensTheViewerOfTheRunningServer() {
        openPage()
        mouseClick(shown("previewButton"))
        compare(Show.openedUrls().length, 0)
        compare(app.messageBar.text, "Le serveur web doit être démarré pour prévisualiser")
        compare(app.messageBar.kind, "warning")

        Show.useServerPort(28641)
        Show.startServer()
        verify(Show.serverRunning)
        mouseClick(shown("previewButton"))
        compare(Show.openedUrls().length, 1)
        verify(Show.openedUrls()[0].endsWith(":28641/viewer"))
    }
}
