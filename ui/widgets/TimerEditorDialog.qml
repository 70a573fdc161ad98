import QtQuick
import QtQuick.Controls
import Chronel.Ui

Dialog {
    id: dialog
    signal saved(var editor)
    function openNew() { open() }
    function openEdit(timerId) { open() }
    TimerEditorViewModel { id: editorVm }
}
