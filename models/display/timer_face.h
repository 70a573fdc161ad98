#pragma once

#include "models/room_state.h"

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::models {

// The colour of the digits: the warnings' bands, and "finished" for a time left of zero that
// counts nothing on.
enum class FaceBand { normal, warning, danger, finished };

// What the big digits of the current timer show at an instant, as the window and every display
// show it (the page's countdown module follows the same rules, on the rows of
// tests/cases/timer_faces.json):
// - countdown and until: the time left, "+MM:SS" past zero when the timer counts on;
// - countup: the time counted from zero, past its target too;
// - clock: the time of day, "HH:MM:SS";
// - none, and a timer whose end action hides the digits once at zero: no digits, the end text.
struct TimerFace {
    std::string digits{};
    bool hidden{};
    std::string endText{};
    FaceBand band{FaceBand::normal};
    // Past zero, counting on.
    bool overtime{};
};

// The state must have a current timer.
[[nodiscard]] TimerFace timerFace(const RoomState &state, const Chronel &current, std::int64_t nowMs,
                                  std::int64_t utcOffsetMs);
// How long until the face of a running timer (or of a clock) shows something else; none when
// nothing changes by itself. Offsets from UTC are taken as whole seconds.
[[nodiscard]] std::optional<std::int64_t> msUntilFaceChanges(const RoomState &state, const Chronel &current,
                                                             std::int64_t nowMs);

[[nodiscard]] std::string_view faceBandName(FaceBand band);

} // namespace chronel::models
