/*
 * Hands the parent to QObject; a non-null parent deletes this object.
 */
#include "ui/widgets/transport_view_model.h"

namespace chronel::ui {

TransportViewModel::TransportViewModel(QObject *parent) : QObject(parent) {}

} // namespace chronel::ui
