#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <cstdint>

namespace chronel::models {

// What a display shows of a state: the members of the viewer form but the running order, with
// the current timer and the one after it whole ("current" and "next": a timer's JSON form without
// its notes, or null), the next one's planned start ("next_planned_start": "HH:MM" in the show's
// time of day, seconds cut, or null without a plan or a next timer), "overtime" and the inputs of
// the projection of the show's end ("planned_start", "total_ms", "after_ms", see
// scheduleInputsJson). Its size does not depend on the length of the running order.
[[nodiscard]] Json displayView(const RoomState &state);

// What a display that connects, or asks again after a missed change, is sent: the view the lean
// displays hold (`held`, as takeDisplayChanges keeps it), with the server's time of sending. It is
// the whole of what a display shows, so a display that joins late shows what one that followed
// every change shows, and its size does not grow with the running order.
[[nodiscard]] Json joiningView(const Json &held, std::int64_t utcNow);

// The members a display holding `held` must be sent so that it shows `next`: those whose value
// differs, except two kinds that a display extrapolates by itself:
// - the countdown ("utc_now", "transport", "running", "remaining_ms", "started_at") goes out only
//   when the display would count differently (another running state or time left, or another end
//   instant for a running timer), not when a running timer is merely taken again later;
// - the timecode goes out only when an anchor is due (timecodeAnchorDue).
// An empty object when nothing needs sending; `held` takes what is sent.
[[nodiscard]] Json takeDisplayChanges(Json &held, const Json &next);

// Whether a display that extrapolates the held timecode (its value, rate and instant) must get the
// next one: the source starts or stops, its type, source, rate or drop flag changes, the next value
// is more than one frame away from the extrapolation, or a second has passed since the held one.
[[nodiscard]] bool timecodeAnchorDue(const Json &held, const Json &next);

} // namespace chronel::models
