#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

// What a timer counts: a duration down to zero (the default, and what a timer without the key
// reads as), down to a time of day, up from zero, the time of day itself, or nothing (a title card).
enum class TimerKind { countdown, until, countup, clock, none };

// What a timer does when it reaches zero: stands at 00:00 stopped, counts on past zero, selects or
// starts the next timer, or hides its digits behind the end text.
enum class EndAction { stop, overtime, selectNext, startNext, hide };

// The names of the JSON forms: "countdown", "until", "countup", "clock", "none"; "stop",
// "overtime", "select_next", "start_next", "hide". Any other text is none.
[[nodiscard]] std::string_view kindName(TimerKind kind);
[[nodiscard]] std::optional<TimerKind> kindFromName(std::string_view name);
[[nodiscard]] std::string_view endActionName(EndAction action);
[[nodiscard]] std::optional<EndAction> endActionFromName(std::string_view name);

// A kind that has a zero to reach (and so an end action): countdown, until, and countup with a
// target duration.
[[nodiscard]] bool kindReachesZero(TimerKind kind, std::int64_t durationMs);
// A kind whose digits the displays show as a time left or counted.
[[nodiscard]] bool kindHasTransport(TimerKind kind);

} // namespace chronel::models
