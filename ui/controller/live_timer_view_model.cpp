#include "ui/controller/live_timer_view_model.h"

#include "models/display/time_text.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

LiveTimerViewModel::LiveTimerViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    connect(&_ticker, &CountdownTicker::due, this, &LiveTimerViewModel::refresh);
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &LiveTimerViewModel::refresh);
    refresh();
}

std::int64_t LiveTimerViewModel::_calculateRemainingMs(const models::RoomState &state, std::int64_t nowMs) {
    if (!state.transport.running) {
        return state.transport.remainingMs;
    }
    return state.transport.liveRemainingMs(nowMs);
}

QString LiveTimerViewModel::_formatTime(std::int64_t ms) {
    return QString::fromStdString(models::formatCountdown(ms));
}

QColor LiveTimerViewModel::_getTimeColor(const models::RoomState &state, std::int64_t remainingMs) {
    switch (models::warningLevel(remainingMs, state.currentTimer())) {
    case models::WarningLevel::normal:
        return palette::green;
    case models::WarningLevel::warning:
        return palette::orange;
    case models::WarningLevel::critical:
        break;
    }
    return palette::red;
}

void LiveTimerViewModel::refresh() {
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    const std::int64_t now = _container.clock().nowMs();
    const std::int64_t remaining = _calculateRemainingMs(*state, now);
    _ticker.rearm(*state, now);
    const std::int64_t overtime = state->countsOvertime() ? state->transport.liveOvertimeMs(now) : 0;
    const bool idle = state->currentTimer() == nullptr;
    QString text =
        overtime > 0 ? QString::fromStdString(models::formatOvertime(overtime)) : _formatTime(remaining);
    QColor color = overtime > 0 ? palette::red : _getTimeColor(*state, remaining);
    if (idle) {
        text = state->timers->empty() ? QStringLiteral("Aucun timer")
                                      : QStringLiteral("Aucun timer sélectionné");
        color = palette::grey;
    }
    if (assignIfChanged(_idle, idle)) {
        emit idleChanged();
    }
    if (assignIfChanged(_text, text)) {
        emit textChanged();
    }
    if (assignIfChanged(_color, color)) {
        emit colorChanged();
    }
}

} // namespace chronel::ui
