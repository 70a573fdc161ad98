/*
 * Gives the transport panel its state and passes its buttons on as show commands. State flows one
 * way: a press goes to the dispatcher, and the properties move when stateChanged reaches
 * _onState(). The busy flag is the exception, being kept here by a single-shot timer around each
 * time adjustment. Whether adjustments are enabled depends on both sources, so _onState() and
 * _setBusy() each check it.
 */
#include "ui/controller/transport_view_model.h"

#include "models/commands/command_table.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

TransportViewModel::TransportViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    _busyTimer.setSingleShot(true);
    _busyTimer.setInterval(adjustmentBusyMs);
    connect(&_busyTimer, &QTimer::timeout, this, [this] { _setBusy(false); });
    auto &engine = _container.roomStateProvider();
    connect(&engine, &providers::RoomStateNotifier::stateChanged, this, &TransportViewModel::_onState);
    _onState(engine.state());
}

void TransportViewModel::_onState(const models::RoomStatePtr &state) {
    // Timecode frames and other changes that leave the transport alone redraw nothing here.
    const bool wasEnabled = adjustmentsEnabled();
    if (assignIfChanged(_hasCurrentTimer, state->currentTimer() != nullptr)) {
        emit hasCurrentTimerChanged();
    }
    if (assignIfChanged(_canGo, models::isAvailable(models::ShowCommandKind::Go, *state))) {
        emit canGoChanged();
    }
    // Icon, colour and tip are worked out from _running when read, so the member must be stored
    // before their signals go out.
    if (assignIfChanged(_running, state->transport.running)) {
        emit runningChanged();
        emit playPauseIconChanged();
        emit playPauseColorChanged();
        emit playPauseTipChanged();
    }
    // This property has no member of its own, so it is compared with its value on entry, taken
    // before _hasCurrentTimer could move.
    if (wasEnabled != adjustmentsEnabled()) {
        emit adjustmentsEnabledChanged();
    }
}

void TransportViewModel::_setBusy(bool busy) {
    if (busy == _busy) {
        return;
    }
    const bool wasEnabled = adjustmentsEnabled();
    _busy = busy;
    emit busyChanged();
    // Without a current timer the property is false before and after, so the end of a busy period
    // then signals busyChanged alone.
    if (wasEnabled != adjustmentsEnabled()) {
        emit adjustmentsEnabledChanged();
    }
}

QString TransportViewModel::playPauseIcon() const {
    return _running ? QStringLiteral("pause") : QStringLiteral("play");
}

QColor TransportViewModel::playPauseColor() const {
    return _running ? palette::orange : palette::green;
}

QString TransportViewModel::playPauseTip() const {
    return _running ? QStringLiteral("Pause (Espace)") : QStringLiteral("Démarrer (Espace)");
}

void TransportViewModel::previous() {
    _dispatch(models::ShowCommandKind::Previous);
}

void TransportViewModel::togglePlay() {
    _dispatch(models::ShowCommandKind::Toggle);
}

void TransportViewModel::reset() {
    _dispatch(models::ShowCommandKind::Reset);
}

void TransportViewModel::next() {
    _dispatch(models::ShowCommandKind::Next);
}

void TransportViewModel::go() {
    _dispatch(models::ShowCommandKind::Go);
}

void TransportViewModel::addTime(qint64 ms) {
    _handleTimeAdjustment(models::ShowCommandKind::AddTime, ms);
}

void TransportViewModel::subtractTime(qint64 ms) {
    _handleTimeAdjustment(models::ShowCommandKind::SubtractTime, ms);
}

void TransportViewModel::_dispatch(models::ShowCommandKind kind) {
    _container.showCommandDispatcherProvider().dispatch(kind);
}

void TransportViewModel::_handleTimeAdjustment(models::ShowCommandKind kind, qint64 ms) {
    // The amount is positive for subtraction too; the command kind gives the direction.
    if (!adjustmentsEnabled() || ms <= 0) {
        return;
    }
    // Busy is set before the dispatch, so a second press that comes in while the command is
    // handled is refused above. The timer starts after it, so a slow dispatch takes nothing from
    // the 200 ms.
    _setBusy(true);
    _container.showCommandDispatcherProvider().dispatch({.kind = kind, .ms = ms});
    _busyTimer.start();
}

} // namespace chronel::ui
