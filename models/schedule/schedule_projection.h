#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// Where the show stands against its plan. Instants are milliseconds since the epoch; times of day
// are local, given by the offset of local time from UTC (utcOffsetMs, the same for the whole show).

constexpr std::int64_t dayMs = 86'400'000;

// "HH:MM" from 00:00 to 23:59 as minutes after midnight; anything else is none.
[[nodiscard]] std::optional<int> parseTimeOfDay(std::string_view text);
// Minutes after midnight as "HH:MM", taken modulo a day.
[[nodiscard]] std::string formatTimeOfDay(int minutes);

// The durations of the running order added up: all of them, and those after the current timer
// (all of them when no timer of the list is current).
[[nodiscard]] std::int64_t totalDurationMs(const RoomState &state);
[[nodiscard]] std::int64_t durationAfterCurrentMs(const RoomState &state);

// The planned start of each timer of the running order, in its order, in milliseconds after the
// local midnight of the show's start (it may pass a day): the planned start of the show and the
// durations before it. Empty without a planned start. One pass over the list, however long.
[[nodiscard]] std::vector<std::int64_t> plannedStartsOfTimers(const RoomState &state);
// A planned start from plannedStartsOfTimers as the time of day it falls on, "HH:MM".
[[nodiscard]] std::string plannedStartTimeOfDay(std::int64_t startMs);

struct ScheduleProjection {
    // now + what remains of the current timer + the durations after it; a timer past zero adds
    // nothing more, so the overtime pushes the end as it runs. None for an empty running order.
    std::optional<std::int64_t> projectedEndMs{};
    // The planned start + every duration, on the day that puts it nearest the projected end (a plan
    // is never taken for more than twelve hours late or early). None without a planned start.
    std::optional<std::int64_t> plannedEndMs{};
    // projectedEndMs - plannedEndMs: late above zero, early below.
    std::optional<std::int64_t> lateByMs{};
};

[[nodiscard]] ScheduleProjection projectSchedule(const RoomState &state, std::int64_t nowMs,
                                                 std::int64_t utcOffsetMs);

// The texts of the window's header and of the stage manager's display.
// "14:05:32"
[[nodiscard]] std::string timeOfDayText(std::int64_t instantMs, std::int64_t utcOffsetMs);
// "14:05": the window's header, which then changes once a minute and not between the countdown's
// flips.
[[nodiscard]] std::string timeOfDayMinutesText(std::int64_t instantMs, std::int64_t utcOffsetMs);
// "Fin prévue 17:42" (seconds cut); empty without a projected end.
[[nodiscard]] std::string projectedEndText(const ScheduleProjection &projection, std::int64_t utcOffsetMs);
// "En retard de 4:12", "En avance de 1:05", "À l'heure" under a second either way; empty without a
// plan. M:SS below an hour, H:MM:SS from an hour, seconds cut.
[[nodiscard]] std::string planDifferenceText(const ScheduleProjection &projection);

// What a display needs to project the show by its own clock: {"planned_start": "HH:MM" or null,
// "total_ms": every duration, "after_ms": the durations after the current timer}. It changes only
// with the running order, the selection and the plan; a display's view carries the three as
// members of its own.
[[nodiscard]] Json scheduleInputsJson(const RoomState &state);
// The figures at one instant, for a remote reader: the inputs above and "time_of_day",
// "projected_end" and "planned_end" (instants or null), "late_by_ms" (late above zero, or null),
// "projected_end_text" and "plan_text" (the header's texts, empty when they do not apply).
[[nodiscard]] Json scheduleFiguresJson(const RoomState &state, std::int64_t nowMs, std::int64_t utcOffsetMs);

} // namespace chronel::models
