/*
 * Projects when the show will end and compares that with its plan. The sums over the running order
 * feed projectSchedule, whose result the text functions turn into the header's wording, and
 * scheduleFiguresJson gathers inputs, instants and texts in one object. Instants stay in UTC
 * milliseconds; the offset is added just where a local time of day is needed. Sums saturate, so
 * huge durations stop at the limit of the type instead of overflowing.
 */
#include "models/schedule/schedule_projection.h"

#include "models/display/time_text.h"
#include "models/time_arithmetic.h"

#include <algorithm>
#include <cstdio>

namespace chronel::models {

namespace {

constexpr std::int64_t halfDayMs = dayMs / 2;

// Milliseconds after local midnight, whatever the sign of the instant.
std::int64_t msIntoDay(std::int64_t localMs) {
    // The remainder takes the sign of the dividend, so a day is added and the remainder taken
    // again: -1 becomes 86399999, the last millisecond of the day before, while 5 becomes 86400005
    // and then 5 again.
    return ((localMs % dayMs) + dayMs) % dayMs;
}

// "HH:MM" or "HH:MM:SS" of values already within a day.
std::string clockText(std::int64_t hours, std::int64_t minutes, std::optional<std::int64_t> seconds = {}) {
    char text[16];
    if (seconds) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes), static_cast<long long>(*seconds));
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(hours),
                      static_cast<long long>(minutes));
    }
    return text;
}

} // namespace

std::optional<int> parseTimeOfDay(std::string_view text) {
    // The length is tested first, as the fixed indexes below need five characters. "9:05" is
    // refused here: the leading zero is required.
    if (text.size() != 5 || text[2] != ':') {
        return std::nullopt;
    }
    for (const std::size_t i : {0U, 1U, 3U, 4U}) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    if (hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    // "19:30" gives 19 * 60 + 30 = 1170.
    return hours * 60 + minutes;
}

std::string formatTimeOfDay(int minutes) {
    // Wraps both ways: 1500 gives 60, "01:00", and -30 gives 1410, "23:30".
    const int inDay = ((minutes % 1440) + 1440) % 1440;
    return clockText(inDay / 60, inDay % 60);
}

std::int64_t totalDurationMs(const RoomState &state) {
    std::int64_t total = 0;
    for (const Chronel &timer : *state.timers) {
        // A negative duration counts as zero, here and in the other sums, so that they agree and
        // one timer cannot shorten the show.
        total = saturatingAdd(total, std::max<std::int64_t>(0, timer.durationMs));
    }
    return total;
}

std::int64_t durationAfterCurrentMs(const RoomState &state) {
    // Stays at -1 without a current id or when the id is not in the list; the loop then starts at
    // 0 and adds up every timer.
    const int current = state.currentId ? state.indexOf(*state.currentId) : -1;
    std::int64_t after = 0;
    const std::vector<Chronel> &timers = *state.timers;
    for (std::size_t i = static_cast<std::size_t>(current + 1); i < timers.size(); ++i) {
        after = saturatingAdd(after, std::max<std::int64_t>(0, timers[i].durationMs));
    }
    return after;
}

std::vector<std::int64_t> plannedStartsOfTimers(const RoomState &state) {
    std::vector<std::int64_t> starts;
    if (!state.plannedStartMinutes) {
        return starts;
    }
    starts.reserve(state.timers->size());
    std::int64_t start = std::int64_t{*state.plannedStartMinutes} * 60'000;
    for (const Chronel &timer : *state.timers) {
        // Stored before the timer's own duration is added, so the first timer starts at the
        // planned start itself. With a plan of 19:30 and a first timer of ten minutes, the starts
        // are 70200000 and 70800000.
        starts.push_back(start);
        start = saturatingAdd(start, std::max<std::int64_t>(0, timer.durationMs));
    }
    return starts;
}

std::string plannedStartTimeOfDay(std::int64_t startMs) {
    // The modulo comes before the narrowing to int. 90000000 is minute 1500, which falls on minute
    // 60 of the next day, "01:00".
    return formatTimeOfDay(static_cast<int>(startMs / 60'000 % (24 * 60)));
}

ScheduleProjection projectSchedule(const RoomState &state, std::int64_t nowMs, std::int64_t utcOffsetMs) {
    ScheduleProjection projection;
    if (state.timers->empty()) {
        return projection;
    }
    const Chronel *current = state.currentTimer();
    // A running timer is read at nowMs, a stopped one from its stored remainder. Without a current
    // timer this part is 0, because durationAfterCurrentMs then covers the whole list and nothing
    // is counted twice.
    const std::int64_t remaining =
        current == nullptr
            ? 0
            : std::max<std::int64_t>(0, state.transport.running ? state.transport.liveRemainingMs(nowMs)
                                                                : state.transport.remainingMs);
    const std::int64_t projectedEnd =
        saturatingAdd(saturatingAdd(nowMs, remaining), durationAfterCurrentMs(state));
    projection.projectedEndMs = projectedEnd;
    // Without a plan only the projected end is filled in; the two other figures stay empty.
    if (!state.plannedStartMinutes) {
        return projection;
    }
    // The local instant the show would have had to start to end now as projected, and the planned
    // start on the day nearest to it.
    const std::int64_t total = totalDurationMs(state);
    const std::int64_t wouldStart = saturatingSub(saturatingAdd(projectedEnd, utcOffsetMs), total);
    const std::int64_t plannedInDay = std::int64_t{*state.plannedStartMinutes} * 60'000;
    std::int64_t plannedStart = saturatingAdd(saturatingSub(wouldStart, msIntoDay(wouldStart)), plannedInDay);
    // The first guess lies on the calendar day of wouldStart, which is wrong around midnight. With
    // a plan of 23:50 and wouldStart at 00:10, the guess is 23 h 40 min ahead; one day back, it
    // makes the show 20 minutes late. The other branch handles a plan of 00:10 and wouldStart at
    // 23:50, 20 minutes early. The uneven comparisons make a gap of exactly twelve hours count as
    // early from either side.
    if (saturatingSub(plannedStart, wouldStart) > halfDayMs) {
        plannedStart = saturatingSub(plannedStart, dayMs);
    } else if (saturatingSub(wouldStart, plannedStart) >= halfDayMs) {
        plannedStart = saturatingAdd(plannedStart, dayMs);
    }
    // Start and end differ by the same total in the plan and in the projection, so the lateness
    // found at the start also holds at the end.
    projection.lateByMs = saturatingSub(wouldStart, plannedStart);
    // Taken from the projected end, which never had the offset added, so the planned end is a UTC
    // instant as well.
    projection.plannedEndMs = saturatingSub(projectedEnd, *projection.lateByMs);
    return projection;
}

std::string timeOfDayText(std::int64_t instantMs, std::int64_t utcOffsetMs) {
    const std::int64_t seconds = msIntoDay(saturatingAdd(instantMs, utcOffsetMs)) / 1000;
    return clockText(seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string timeOfDayMinutesText(std::int64_t instantMs, std::int64_t utcOffsetMs) {
    return formatTimeOfDay(static_cast<int>(msIntoDay(saturatingAdd(instantMs, utcOffsetMs)) / 60'000));
}

std::string projectedEndText(const ScheduleProjection &projection, std::int64_t utcOffsetMs) {
    if (!projection.projectedEndMs) {
        return {};
    }
    const std::int64_t minutes = msIntoDay(saturatingAdd(*projection.projectedEndMs, utcOffsetMs)) / 60'000;
    // Appended, not prefixed: GCC 12 at -O3 warns falsely on a literal + std::string (PR 105651).
    std::string text = "Fin prévue ";
    text += formatTimeOfDay(static_cast<int>(minutes));
    return text;
}

std::string planDifferenceText(const ScheduleProjection &projection) {
    if (!projection.lateByMs) {
        return {};
    }
    const std::int64_t late = *projection.lateByMs;
    // Both bounds are exclusive: 999 ms is on time, 1000 ms is already late.
    if (late > -1000 && late < 1000) {
        return "À l'heure";
    }
    std::string text = late > 0 ? "En retard de " : "En avance de ";
    // The words carry the sign, so the figure is made positive. The saturating subtraction also
    // copes with the lowest value of the type, which has no positive counterpart.
    text += formatShowTime(late > 0 ? late : saturatingSub(0, late));
    return text;
}

Json scheduleInputsJson(const RoomState &state) {
    Json inputs = Json::object();
    inputs["planned_start"] =
        state.plannedStartMinutes ? Json(formatTimeOfDay(*state.plannedStartMinutes)) : Json(nullptr);
    inputs["total_ms"] = totalDurationMs(state);
    inputs["after_ms"] = durationAfterCurrentMs(state);
    return inputs;
}

Json scheduleFiguresJson(const RoomState &state, std::int64_t nowMs, std::int64_t utcOffsetMs) {
    const ScheduleProjection projection = projectSchedule(state, nowMs, utcOffsetMs);
    // An absent figure becomes null, so readers find the same keys whatever the state.
    const auto instant = [](const std::optional<std::int64_t> &value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json figures = scheduleInputsJson(state);
    figures["time_of_day"] = timeOfDayText(nowMs, utcOffsetMs);
    figures["projected_end"] = instant(projection.projectedEndMs);
    figures["planned_end"] = instant(projection.plannedEndMs);
    figures["late_by_ms"] = instant(projection.lateByMs);
    figures["projected_end_text"] = projectedEndText(projection, utcOffsetMs);
    figures["plan_text"] = planDifferenceText(projection);
    return figures;
}

} // namespace chronel::models
