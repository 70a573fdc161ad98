/*
 * Keeps one single-shot timer aimed at the next visible change of the countdown, or of the
 * overtime count once the countdown has no change left. It does not repeat: the owner calls rearm
 * again after each due signal and each state change.
 */
#include "ui/controller/countdown_ticker.h"

#include "models/display/time_text.h"
#include "models/room_state.h"

#include <algorithm>
#include <limits>

namespace chronel::ui {

CountdownTicker::CountdownTicker(QObject *parent) : QObject(parent) {
    _timer.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 %, which would show as digits flipping late
    // or early.
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &CountdownTicker::due);
}

void CountdownTicker::rearm(const models::RoomState &state, std::int64_t nowMs) {
    _timer.stop();
    if (!state.transport.running) {
        return;
    }
    std::optional<std::int64_t> next =
        models::msUntilCountdownChanges(state.transport.liveRemainingMs(nowMs), state.currentTimer());
    if (!next && state.countsOvertime()) {
        next = models::msUntilOvertimeChanges(state.transport.liveOvertimeMs(nowMs));
    }
    if (next) {
        // QTimer takes an int here, so a wait beyond 2147483647 ms, about 24.8 days, is cut to
        // that; due then comes early and the next rearm covers the rest.
        _timer.start(static_cast<int>(std::min<std::int64_t>(*next, std::numeric_limits<int>::max())));
    }
}

} // namespace chronel::ui
