/*
 * Turns the room state and the clock into the text and colour of the large countdown. Everything
 * passes through refresh, called by a change of state, by the ticker or by its owner; it first
 * arms the ticker for the next change, then works out the face, then announces what differs. This
 * closes the loop: each wake-up arms the one after it, until the state has nothing left to wait
 * for.
 */
#include "ui/controller/live_timer_view_model.h"

#include "models/display/time_text.h"
#include "models/display/timer_face.h"
#include "services/server/local_time.h"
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
    // Gives the first text and also arms the ticker, which would otherwise stay idle until the
    // next change of state.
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
        // Leaves the switch for the red return below, which also gives the function a value on
        // every path.
        break;
    }
    return palette::red;
}

void LiveTimerViewModel::refresh() {
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    // One reading of the clock serves the ticker, the face and the local offset, so the next
    // wake-up is measured from the very instant whose digits are shown.
    const std::int64_t now = _container.clock().nowMs();
    _ticker.rearm(*state, now);
    const models::Chronel *current = state->currentTimer();
    const bool idle = current == nullptr;
    QString text;
    QColor color = palette::grey;
    if (idle) {
        text = state->timers->empty() ? QStringLiteral("Aucun timer")
                                      : QStringLiteral("Aucun timer sélectionné");
    } else {
        const models::TimerFace face =
            models::timerFace(*state, *current, now, services::localUtcOffsetMs(now));
        // The colour stays grey for a hidden face. An end text wins over the two fixed sentences,
        // and the timer's kind is looked at only when there is none.
        if (face.hidden) {
            // The operator sees what the displays show in place of the digits.
            text = !face.endText.empty()                      ? QString::fromStdString(face.endText)
                   : current->kind == models::TimerKind::none ? QStringLiteral("Sans minuteur")
                                                              : QStringLiteral("Chiffres masqués");
        } else {
            text = QString::fromStdString(face.digits);
            color = face.band == models::FaceBand::normal    ? palette::green
                    : face.band == models::FaceBand::warning ? palette::orange
                                                             : palette::red;
        }
    }
    // Each value is compared with the one last announced, so a refresh that finds the same face
    // notifies nobody.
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
