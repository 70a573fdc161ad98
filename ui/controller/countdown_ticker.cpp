/*
 * Keeps one single-shot timer, set from the room state by rearm. It does not re-arm itself: the
 * owner has to call rearm after each due.
 */
#include "ui/controller/countdown_ticker.h"

#include "models/display/timer_face.h"
#include "models/room_state.h"

#include <algorithm>
#include <limits>

namespace chronel::ui {

CountdownTicker::CountdownTicker(QObject *parent) : QObject(parent) {
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &CountdownTicker::due);
}

void CountdownTicker::rearm(const models::RoomState &state, std::int64_t nowMs) {
    _timer.stop();
    const models::Chronel *current = state.currentTimer();
    if (current == nullptr) {
        return;
    }
    const std::optional<std::int64_t> next = models::msUntilFaceChanges(state, *current, nowMs);
    if (next) {
        // QTimer counts in int milliseconds, so a wait above 2147483647 ms, nearly 25 days, is cut
        // to that; due then comes early and the owner arms the rest.
        _timer.start(static_cast<int>(std::min<std::int64_t>(*next, std::numeric_limits<int>::max())));
    }
}

} // namespace chronel::ui
