#pragma once

#include "models/automation/automation_rules.h"
#include "models/room_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronel::models {

// How far the current timer has gone, in the order it goes there.
enum class TimerBand { normal, warning, danger, zero, overtime };

// What the automations follow of a state at an instant: the moments of the show are the changes
// of these, so a state that changes nothing of them (a timecode frame, a timer renamed) fires
// nothing.
struct ShowMoment {
    std::optional<std::string> currentId{};
    bool running{};
    TimerBand band{};
    bool messageVisible{};
    std::string messageText{};
    bool blackout{};
    // The last timer of the running order is current and has no time left.
    bool ended{};
};

[[nodiscard]] ShowMoment showMomentOf(const RoomState &state, std::int64_t nowMs);

// The moments between two looks at the show, each once, in the enum's order:
// - timer_loaded: another timer became current; timer_started: the current timer runs and did not
//   (or another one runs now); timer_paused: the same timer stopped;
// - warning, danger, zero, overtime: the same timer went past that band, each band passed counted
//   (a threshold typed equal to the other passes both at once); a new timer starts over;
// - message_shown: a message appeared, or another text replaced the one shown; message_hidden;
// - blackout_on, blackout_off; show_end: the last timer reached zero.
[[nodiscard]] std::vector<AutomationTrigger> showEvents(const ShowMoment &before, const ShowMoment &after);
[[nodiscard]] std::vector<AutomationTrigger> showEvents(const RoomState &before, std::int64_t beforeMs,
                                                        const RoomState &after, std::int64_t afterMs);

// How long until the running timer passes its next band, so the caller looks again on that
// instant; none while nothing will change by itself.
[[nodiscard]] std::optional<std::int64_t> msUntilNextBand(const RoomState &state, std::int64_t nowMs);

// The whole minutes of overtime the current timer has counted (0 until +1:00), and how long until
// the next one while it counts them.
[[nodiscard]] std::int64_t overtimeMinutesOf(const RoomState &state, std::int64_t nowMs);
[[nodiscard]] std::optional<std::int64_t> msUntilNextOvertimeMinute(const RoomState &state,
                                                                    std::int64_t nowMs);

} // namespace chronel::models
