/*
 * Turns the room's state and its current timer into the digits, colour band and end text for one
 * instant, and works out how long that picture stays the same. Both calculations read the
 * transport at the instant they are given and keep nothing between calls. They branch on the same
 * timer kinds and on whether overtime counts, so a change to what is shown needs the matching
 * change in the delay, or the delay no longer fits the digits.
 */
#include "models/display/timer_face.h"

#include "models/display/time_text.h"
#include "models/schedule/schedule_projection.h"

#include <algorithm>

namespace chronel::models {

namespace {

FaceBand bandOf(std::int64_t remainingMs, const Chronel &timer) {
    // Zero is caught first because warningLevel calls it critical, which would come out as danger
    // instead of finished.
    if (remainingMs <= 0) {
        return FaceBand::finished;
    }
    switch (warningLevel(remainingMs, &timer)) {
    case WarningLevel::normal:
        return FaceBand::normal;
    case WarningLevel::warning:
        return FaceBand::warning;
    case WarningLevel::critical:
        break;
    }
    return FaceBand::danger;
}

// The result runs from 1 to 1000 and is never 0: 2300 counted gives 700, and exactly 2000 gives a
// full 1000.
std::int64_t untilNextSecond(std::int64_t countedMs) {
    return 1000 - (std::max<std::int64_t>(0, countedMs) % 1000);
}

} // namespace

std::string_view faceBandName(FaceBand band) {
    switch (band) {
    case FaceBand::normal:
        return "normal";
    case FaceBand::warning:
        return "warning";
    case FaceBand::danger:
        return "danger";
    case FaceBand::finished:
        break;
    }
    return "finished";
}

TimerFace timerFace(const RoomState &state, const Chronel &current, std::int64_t nowMs,
                    std::int64_t utcOffsetMs) {
    TimerFace face;
    switch (current.kind) {
    case TimerKind::none:
        face.hidden = true;
        return face;
    case TimerKind::clock:
        face.digits = timeOfDayText(nowMs, utcOffsetMs);
        return face;
    case TimerKind::countdown:
    case TimerKind::until:
    case TimerKind::countup:
        break;
    }
    const std::int64_t remaining = state.transport.liveRemainingMs(nowMs);
    const std::int64_t overtime = state.countsOvertime() ? state.transport.liveOvertimeMs(nowMs) : 0;
    // Hiding is settled before any digits are made, so it wins over overtime for every kind that
    // reaches zero.
    if (kindReachesZero(current.kind, current.durationMs) && remaining <= 0 &&
        state.endActionOf(current) == EndAction::hide) {
        face.hidden = true;
        face.endText = current.endText;
        return face;
    }
    if (current.kind == TimerKind::countup) {
        // The time left gives the part up to the target and overtime adds the rest: a target of
        // 600000 with 0 left and 5000 over gives 605000, shown as "10:05".
        const std::int64_t counted = std::max<std::int64_t>(0, current.durationMs - remaining) + overtime;
        face.digits = formatCountdown(counted);
        face.overtime = current.durationMs > 0 && overtime > 0;
        // Without a target there is no time left to measure against thresholds, so the band stays
        // normal however long it counts.
        face.band = current.durationMs <= 0 ? FaceBand::normal
                    : face.overtime         ? FaceBand::danger
                                            : bandOf(remaining, current);
        return face;
    }
    if (overtime > 0) {
        face.digits = formatOvertime(overtime);
        face.overtime = true;
        face.band = FaceBand::danger;
        return face;
    }
    face.digits = formatCountdown(remaining);
    face.band = bandOf(remaining, current);
    return face;
}

std::optional<std::int64_t> msUntilFaceChanges(const RoomState &state, const Chronel &current,
                                               std::int64_t nowMs) {
    if (current.kind == TimerKind::clock) {
        return untilNextSecond(nowMs);
    }
    if (current.kind == TimerKind::none || !state.transport.running) {
        return std::nullopt;
    }
    const std::int64_t remaining = state.transport.liveRemainingMs(nowMs);
    if (current.kind == TimerKind::countup) {
        if (remaining > 0) {
            const std::int64_t counted = current.durationMs - remaining;
            // The digits follow the time counted and the band follows the time left, so the
            // earlier of the two changes counts. The dereference relies on remaining being above
            // zero, where a countdown still has a change to come.
            return std::min(untilNextSecond(counted), *msUntilCountdownChanges(remaining, &current));
        }
        if (!state.countsOvertime()) {
            return std::nullopt;
        }
        const std::int64_t overtime = state.transport.liveOvertimeMs(nowMs);
        // The colour turns at the first millisecond past the target.
        return overtime <= 0 ? 1 : untilNextSecond(std::max<std::int64_t>(0, current.durationMs) + overtime);
    }
    std::optional<std::int64_t> next = msUntilCountdownChanges(remaining, &current);
    // No value here means the countdown has run out, and only overtime can still move the digits.
    if (!next && state.countsOvertime()) {
        next = msUntilOvertimeChanges(state.transport.liveOvertimeMs(nowMs));
    }
    return next;
}

} // namespace chronel::models
