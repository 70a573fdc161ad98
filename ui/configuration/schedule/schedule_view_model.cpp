/*
 * Each refresh reads the room state and the clock once, projects the schedule from them and stores
 * the resulting texts and flags, emitting a signal only for a value that changed. It runs at
 * construction, on every room state change and from a single-shot timer that it arms again itself.
 * The setters write to the room state or dispatch a command and leave the stored values alone;
 * these move at the next refresh.
 */
#include "ui/configuration/schedule/schedule_view_model.h"

#include "models/schedule/schedule_projection.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QDateTime>

namespace chronel::ui {

ScheduleViewModel::ScheduleViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    _nextSecond.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, up to 50 ms on a one-second wait,
    // which would show on a clock.
    _nextSecond.setTimerType(Qt::PreciseTimer);
    connect(&_nextSecond, &QTimer::timeout, this, &ScheduleViewModel::refresh);
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &ScheduleViewModel::refresh);
    refresh();
}

// Qt gives the offset in seconds, for that very instant, so daylight saving time is included:
// UTC+2 gives 7 200 000 ms.
std::int64_t ScheduleViewModel::localOffsetMs(std::int64_t instantMs) {
    return static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(instantMs).offsetFromUtc()) * 1000;
}

bool ScheduleViewModel::setPlannedStart(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        _container.roomStateProvider().setPlannedStart(std::nullopt);
        return true;
    }
    // Text that does not parse returns before the state is touched, so the previous planned start
    // stays.
    const std::optional<int> minutes = models::parseTimeOfDay(trimmed.toStdString());
    if (!minutes) {
        return false;
    }
    _container.roomStateProvider().setPlannedStart(minutes);
    return true;
}

QString ScheduleViewModel::overtimeIcon() const {
    return _overtime ? QStringLiteral("timer") : QStringLiteral("timer_off");
}

QColor ScheduleViewModel::overtimeColor() const {
    return _overtime ? palette::red : palette::grey;
}

void ScheduleViewModel::setOvertime(bool value) {
    _container.roomStateProvider().setOvertime(value);
}

void ScheduleViewModel::setOnTheClock(bool value) {
    _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::Settings, .settings = {.onTheClock = value}});
}

void ScheduleViewModel::refresh() {
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    const std::int64_t now = _container.clock().nowMs();
    const std::int64_t offset = localOffsetMs(now);
    const models::ScheduleProjection projection = models::projectSchedule(*state, now, offset);
    // Armed on every refresh, whatever caused it. Starting a running timer replaces its deadline,
    // so a state change in mid-second still aims at the next whole second.
    _armNextSecond(now);
    if (assignIfChanged(_timeOfDay, QString::fromStdString(models::timeOfDayMinutesText(now, offset)))) {
        emit timeOfDayChanged();
    }
    if (assignIfChanged(_projectedEnd,
                        QString::fromStdString(models::projectedEndText(projection, offset)))) {
        emit projectedEndChanged();
    }
    if (assignIfChanged(_planDifference, QString::fromStdString(models::planDifferenceText(projection)))) {
        emit planDifferenceChanged();
    }
    // Late starts at one full second: 999 ms is not late, 1000 ms is, and a projection without a
    // lateness counts as 0.
    if (assignIfChanged(_late, projection.lateByMs.value_or(0) >= 1000)) {
        emit lateChanged();
    }
    const QString plannedStart =
        state->plannedStartMinutes
            ? QString::fromStdString(models::formatTimeOfDay(*state->plannedStartMinutes))
            : QString();
    if (assignIfChanged(_plannedStart, plannedStart)) {
        emit plannedStartChanged();
    }
    if (assignIfChanged(_overtime, state->overtime)) {
        // The icon and the colour are computed from _overtime, so they have to be announced with
        // it.
        emit overtimeChanged();
        emit overtimeIconChanged();
        emit overtimeColorChanged();
    }
    if (assignIfChanged(_onTheClock, state->onTheClock)) {
        emit onTheClockChanged();
    }
}

void ScheduleViewModel::_armNextSecond(std::int64_t nowMs) {
    // The double modulo keeps the result in 0 to 999 even for a negative time. At 12 345 678 ms it
    // gives 678 and a wait of 322 ms; on an exact second the wait is 1000 ms, never 0.
    const std::int64_t intoSecond = ((nowMs % 1000) + 1000) % 1000;
    _nextSecond.start(static_cast<int>(1000 - intoSecond));
}

} // namespace chronel::ui
