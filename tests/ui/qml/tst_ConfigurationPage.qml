import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

TestCase {
    name: "ConfigurationPage"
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

    function test_opensWithItsPanelsInOrderAndGoesBack() {
        mouseClick(child("configurationButton"))
        const page = child("configurationPage")
        tryVerify(() => page.StackView.status === StackView.Active)
        const panels = ["exportImportControls", "timerExportImportWidget"].map(child)
        const scroller = child("configurationScroller")
        for (let i = 0; i < panels.length; ++i) {
            const panel = panels[i]
            compare(panel.width, scroller.availableWidth - 32, "full width: " + panel.objectName)
            if (i > 0) {
                const above = panels[i - 1]
                compare(panel.y, above.y + above.height + 16, "16 px below " + above.objectName)
            }
        }
        mouseClick(child("backButton"))
        tryVerify(() => findChild(app.contentItem, "configurationPage") === null)
        verify(child("controllerPage").visible)
    }
}
