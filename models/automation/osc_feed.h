#pragma once

#include "models/automation/automation_rules.h"
#include "models/room_state.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chronel::models {

// One message of the OSC state feed.
struct FeedMessage {
    std::string address{};
    OscValue value{};

    bool operator==(const FeedMessage &) const = default;
};

// The state as the feed sends it, one message per value, under /chronel/state/: remaining
// (whole seconds left, cut), remaining_text ("04:59", "+00:12"), overtime (seconds past zero),
// title, speaker, timer_id, position (from 1; 0 without a current timer), count, running (1 or 0),
// phase ("normal", "warning", "danger", "zero", "overtime"; "none" without a timer), message (the
// text shown, or empty) and blackout (1 or 0). Its values move at most once a second while a timer
// runs.
[[nodiscard]] std::vector<FeedMessage> oscFeedMessages(const RoomState &state, std::int64_t nowMs);

} // namespace chronel::models
