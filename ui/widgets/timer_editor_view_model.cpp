/*
 * Constructs the editor with both optionals empty, so isEditing() starts false.
 */
#include "ui/widgets/timer_editor_view_model.h"

namespace chronel::ui {

TimerEditorViewModel::TimerEditorViewModel(QObject *parent) : QObject(parent) {}

} // namespace chronel::ui
