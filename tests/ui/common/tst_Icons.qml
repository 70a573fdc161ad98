import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// Across the window's two pages, with a timer in the list: every icon shown has loaded its file,
// and every button that shows only an icon still has a name for a screen reader.
TestCase {
    name: "Icons"
    when: windowShown

    property var app

    function init() {
        failOnWarning(/.?/)
        Show.reset()
        Show.select(Show.addTimer("Ouverture", "Claire", 300000))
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

    function visibleItems(item, found) {
        if (!item.visible)
            return found
        found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            visibleItems(item.children[i], found)
        return found
    }

    function isButton(item) {
        return item.icon !== undefined && item.icon.source !== undefined && typeof item.clicked === "function"
    }

    function checkPage() {
        const items = visibleItems(app.contentItem, [])
        const images = items.filter(item => item.status !== undefined && String(item.source).endsWith(".svg"))
        verify(images.length > 10, "icons found: " + images.length)
        for (const image of images)
            tryCompare(image, "status", Image.Ready, 5000, String(image.source))
        const iconOnly = items.filter(item => isButton(item) && String(item.icon.source) !== "" && item.text === "")
        verify(iconOnly.length > 0)
        for (const button of iconOnly)
            verify(button.Accessible.name !== "", "unnamed button showing " + button.icon.source)
    }

    function test_controllerPage() {
        checkPage()
    }

    function test_configurationPage() {
        mouseClick(findChild(app.contentItem, "configurationButton"))
        tryVerify(() => {
            const page = findChild(app.contentItem, "configurationPage")
            return page && page.StackView.status === StackView.Active
        })
        checkPage()
    }
}
