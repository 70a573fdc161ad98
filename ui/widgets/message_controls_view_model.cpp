/*
 * Passes the parent on to QObject, which ties the model's lifetime to it.
 */
#include "ui/widgets/message_controls_view_model.h"

namespace chronel::ui {

MessageControlsViewModel::MessageControlsViewModel(QObject *parent) : QObject(parent) {}

} // namespace chronel::ui
