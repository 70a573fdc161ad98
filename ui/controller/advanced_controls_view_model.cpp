/*
 * Mirrors two flags of the room state for QML and sends the operator's changes back as commands.
 * The setters only dispatch: the fields here move when the room state notifier hands a new state
 * to _onState, so a refused command leaves the switches as they were. Icons and colours are worked
 * out from the two fields at each read and are not stored.
 */
#include "ui/controller/advanced_controls_view_model.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

AdvancedControlsViewModel::AdvancedControlsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    // The signal reports later changes only, so the present state is read by hand. Nothing can be
    // bound to this object yet, and the signals emitted here reach nobody.
    _onState(_container.roomStateProvider().state());
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &AdvancedControlsViewModel::_onState);
}

void AdvancedControlsViewModel::_onState(const models::RoomStatePtr &state) {
    // The flag is written before the signals go out, so a binding that reads the icon or the
    // colour in answer gets the new look.
    if (assignIfChanged(_autoAdvance, state->autoAdvance)) {
        emit autoAdvanceChanged();
        emit autoAdvanceIconChanged();
        emit autoAdvanceColorChanged();
    }
    if (assignIfChanged(_blackout, state->blackout)) {
        emit blackoutChanged();
        emit blackoutIconChanged();
        emit blackoutColorChanged();
    }
}

QString AdvancedControlsViewModel::autoAdvanceIcon() const {
    return _autoAdvance ? QStringLiteral("playlist_play") : QStringLiteral("skip_next");
}

QColor AdvancedControlsViewModel::autoAdvanceColor() const {
    return _autoAdvance ? palette::green : palette::grey;
}

QString AdvancedControlsViewModel::blackoutIcon() const {
    return _blackout ? QStringLiteral("visibility_off") : QStringLiteral("visibility");
}

QColor AdvancedControlsViewModel::blackoutColor() const {
    return _blackout ? palette::red : palette::grey;
}

void AdvancedControlsViewModel::setAutoAdvance(bool value) {
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::AutoAdvance, .value = value});
}

void AdvancedControlsViewModel::setBlackout(bool value) {
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::Blackout, .value = value});
}

} // namespace chronel::ui
