/*
 * Reduces a room state at an instant to a ShowMoment and compares two such moments to list the
 * automation triggers that lie between them. The band of the current timer is what ties the
 * functions together: showEvents fires on bands passed, and msUntilNextBand tells how long the
 * band will stay as it is. Nothing is stored here, so the caller has to keep the earlier moment or
 * state.
 */
#include "models/automation/show_events.h"

#include <algorithm>
#include <array>
#include <utility>

namespace chronel::models {

namespace {

// Both thresholds are inclusive and red is tested first: with red at 15000 and yellow at 60000,
// 60000 ms left is warning and 15000 is danger. If red is the higher of the two, danger wins and
// warning is not reached.
TimerBand bandOf(const RoomState &state, const Chronel &timer, std::int64_t nowMs) {
    const std::int64_t remaining = state.transport.liveRemainingMs(nowMs);
    if (remaining > 0) {
        return remaining <= timer.warnRedMs      ? TimerBand::danger
               : remaining <= timer.warnYellowMs ? TimerBand::warning
                                                 : TimerBand::normal;
    }
    // At exactly zero, or when the state does not count overtime, the band stays zero.
    return state.countsOvertime() && state.transport.liveOvertimeMs(nowMs) > 0 ? TimerBand::overtime
                                                                               : TimerBand::zero;
}

} // namespace

ShowMoment showMomentOf(const RoomState &state, std::int64_t nowMs) {
    ShowMoment moment{.running = state.transport.running,
                      .messageVisible = state.message.visible,
                      .messageText = state.message.visible ? state.message.text : std::string(),
                      .blackout = state.blackout};
    // Without a current timer the id stays empty, the band normal and ended false.
    if (const Chronel *current = state.currentTimer()) {
        moment.currentId = current->id;
        moment.band = bandOf(state, *current, nowMs);
        // Relies on the enum's order, so overtime counts as ended too. The last timer is
        // recognised by address, which needs currentTimer() to point into the state's own list.
        moment.ended = moment.band >= TimerBand::zero && &state.timers->back() == current;
    }
    return moment;
}

std::vector<AutomationTrigger> showEvents(const ShowMoment &before, const ShowMoment &after) {
    std::vector<AutomationTrigger> events;
    // Two empty ids also compare equal, hence the extra currentId checks below.
    const bool sameTimer = before.currentId == after.currentId;
    if (!sameTimer && after.currentId) {
        events.push_back(AutomationTrigger::timerLoaded);
    }
    // Going straight from one running timer to another gives timerLoaded and timerStarted, without
    // a timerPaused.
    if (after.currentId && after.running && (!before.running || !sameTimer)) {
        events.push_back(AutomationTrigger::timerStarted);
    }
    if (sameTimer && after.currentId && before.running && !after.running) {
        events.push_back(AutomationTrigger::timerPaused);
    }
    if (sameTimer && after.currentId) {
        static constexpr std::array<std::pair<TimerBand, AutomationTrigger>, 4> bands = {{
            {TimerBand::warning, AutomationTrigger::warning},
            {TimerBand::danger, AutomationTrigger::danger},
            {TimerBand::zero, AutomationTrigger::zero},
            {TimerBand::overtime, AutomationTrigger::overtime},
        }};
        // A jump over several bands fires each in turn: from normal to zero gives warning, danger,
        // zero. Falling back to a lower band, as when time is added, fires nothing, but the bands
        // can then be passed again.
        for (const auto &[band, trigger] : bands) {
            if (before.band < band && after.band >= band) {
                events.push_back(trigger);
            }
        }
    }
    if (after.messageVisible && (!before.messageVisible || before.messageText != after.messageText)) {
        events.push_back(AutomationTrigger::messageShown);
    }
    if (before.messageVisible && !after.messageVisible) {
        events.push_back(AutomationTrigger::messageHidden);
    }
    if (before.blackout != after.blackout) {
        events.push_back(after.blackout ? AutomationTrigger::blackoutOn : AutomationTrigger::blackoutOff);
    }
    // Also fires when the current timer, already at zero, becomes the last one because those after
    // it were removed.
    if (sameTimer && after.ended && !before.ended) {
        events.push_back(AutomationTrigger::showEnd);
    }
    return events;
}

std::vector<AutomationTrigger> showEvents(const RoomState &before, std::int64_t beforeMs,
                                          const RoomState &after, std::int64_t afterMs) {
    return showEvents(showMomentOf(before, beforeMs), showMomentOf(after, afterMs));
}

std::optional<std::int64_t> msUntilNextBand(const RoomState &state, std::int64_t nowMs) {
    const Chronel *current = state.currentTimer();
    if (current == nullptr || !state.transport.running) {
        return std::nullopt;
    }
    const std::int64_t remaining = state.transport.liveRemainingMs(nowMs);
    if (remaining <= 0) {
        // The "+" comes at the first millisecond past zero.
        return state.countsOvertime() && state.transport.liveOvertimeMs(nowMs) == 0
                   ? std::optional<std::int64_t>(1)
                   : std::nullopt;
    }
    // Starts from the distance to zero and shortens it to the nearest threshold still ahead: with
    // 70000 left and thresholds 60000 and 15000 the wait is 10000. A threshold equal to the
    // remaining time is skipped, since bandOf already counts it as passed.
    std::int64_t wait = remaining;
    for (const std::int64_t threshold : {current->warnYellowMs, current->warnRedMs}) {
        if (threshold < remaining) {
            wait = std::min(wait, remaining - threshold);
        }
    }
    return wait;
}

std::int64_t overtimeMinutesOf(const RoomState &state, std::int64_t nowMs) {
    if (state.currentTimer() == nullptr || !state.countsOvertime() ||
        state.transport.liveRemainingMs(nowMs) > 0) {
        return 0;
    }
    // The division drops a started minute: 59999 gives 0, 60000 gives 1.
    return state.transport.liveOvertimeMs(nowMs) / 60000;
}

std::optional<std::int64_t> msUntilNextOvertimeMinute(const RoomState &state, std::int64_t nowMs) {
    if (state.currentTimer() == nullptr || !state.transport.running || !state.countsOvertime() ||
        state.transport.liveRemainingMs(nowMs) > 0) {
        return std::nullopt;
    }
    // On an exact minute the wait is a whole 60000, not 0; at 75000 ms of overtime it is 45000.
    return 60000 - state.transport.liveOvertimeMs(nowMs) % 60000;
}

} // namespace chronel::models
