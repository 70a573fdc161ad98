import QtQuick
import QtQuick.Controls
import QtTest
import Chronel.Ui
import Chronel.Testing

// The running order during a show: enough rows in view beside the server's panels, the current
// timer and the next ones kept in view, and rows whose titles and buttons fit the narrowest column.
TestCase {
    id: testCase
    name: "RunningOrderPane"
    when: windowShown

    property var app

    function openWindow(width, height) {
        const component = Qt.createComponent("qrc:/qt/qml/Chronel/Ui/Main.qml")
        app = createTemporaryObject(component, null)
        verify(app, component.errorString())
        app.width = width
        app.height = height
        app.visible = true
        waitForRendering(app.contentItem)
    }

    function init() {
        failOnWarning(/.?/)
        Show.reset()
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

    function addTimers(count) {
        const ids = []
        for (let i = 1; i <= count; ++i)
            ids.push(Show.addTimer("Intervention " + i, "Orateur " + i, 600000))
        return ids
    }

    // The rows wholly inside the list's view.
    function rowsInView() {
        const list = child("timerList")
        let count = 0
        for (let i = 0; i < list.count; ++i) {
            const row = findChild(list, "timerRow_" + i)
            if (!row)
                continue
            const top = row.mapToItem(list, 0, 0).y
            if (top >= -0.5 && top + row.height <= list.height + 0.5)
                ++count
        }
        return count
    }

    function test_fourRowsInViewAt1280x720_data() {
        return [{tag: "panels open", fold: false}, {tag: "panels folded", fold: true}]
    }
    function test_fourRowsInViewAt1280x720(data) {
        addTimers(8)
        openWindow(1280, 720)
        if (data.fold) {
            mouseClick(child("serverFoldButton"))
            waitForRendering(app.contentItem)
            mouseClick(child("screensFoldButton"))
            verify(!child("serverDetails").visible)
            verify(!child("screensEmpty").visible)
            waitForRendering(app.contentItem)
        }
        tryVerify(() => rowsInView() >= (data.fold ? 5 : 4), 2000, rowsInView() + " rows in view")
    }

    // Folds stay as left, in the app settings, and open again from their buttons.
    function test_foldsAreKept() {
        openWindow(1280, 720)
        mouseClick(child("serverFoldButton"))
        verify(!child("serverDetails").visible)
        app.closeConfirmed = true
        app.destroy()
        openWindow(1280, 720)
        verify(!child("serverDetails").visible)
        verify(child("screensPanel").visible)
        mouseClick(child("serverFoldButton"))
        verify(child("serverDetails").visible)
    }

    // The current timer comes into view with the two after it, whichever way it changes.
    function test_listFollowsTheCurrentTimer() {
        const ids = addTimers(12)
        openWindow(1280, 720)
        const list = child("timerList")
        Show.select(ids[9])
        tryVerify(() => {
            for (const i of [9, 10, 11]) {
                const row = findChild(list, "timerRow_" + i)
                if (!row)
                    return false
                const top = row.mapToItem(list, 0, 0).y
                if (top < -0.5 || top + row.height > list.height + 0.5)
                    return false
            }
            return true
        }, 2000, "rows 10 to 12 out of view")
        Show.select(ids[0])
        tryVerify(() => findChild(list, "timerRow_0") && findChild(list, "timerRow_0").mapToItem(list, 0, 0).y >= -0.5)
    }

    // At the smallest window: the title wraps instead of being cut, the buttons stay in the column.
    function test_rowsFitTheNarrowestColumn() {
        Show.addTimer("Keynote: l'avenir des événements", "Jean Dupont", 2700000)
        Show.addTimer("Table ronde", "", 1800000)
        openWindow(1000, 600)
        const list = child("timerList")
        for (const i of [0, 1]) {
            let row = null
            tryVerify(() => (row = findChild(list, "timerRow_" + i)) !== null)
            verify(!findChild(row, "rowTitle").truncated, "row " + i + ": the title is cut")
            const bin = findChild(row, "deleteButton")
            const right = bin.mapToItem(list, bin.width, 0).x
            verify(right <= list.width + 0.5, "row " + i + ": the delete button is outside: " + right)
        }
    }
}
