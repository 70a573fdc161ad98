#pragma once

#include "models/chronel.h"
#include "models/room_state.h"

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace chronel::models {

// What puts the running order back as it was before one change. Each holds only what that change
// touched, so applying it leaves alone whatever was done to the other timers since.

// Timers a change took out, each with the position it had, positions ascending: they go back there.
struct InsertTimers {
    std::vector<std::pair<std::size_t, Chronel>> timers{};
};
// Timers a change added, by id: they are taken out again.
struct RemoveTimers {
    std::vector<std::string> ids{};
};
// A timer's fields before an edit, found again by its id.
struct RestoreTimer {
    Chronel previous{};
};
// A timer's position before a move.
struct MoveTimer {
    std::string id{};
    std::size_t index{};
};
// The whole list that a clearing or a replacement took the place of.
struct RestoreList {
    TimerList timers{emptyTimerList()};
};

using TimerListInverse = std::variant<InsertTimers, RemoveTimers, RestoreTimer, MoveTimer, RestoreList>;

struct AppliedInverse {
    TimerList timers{emptyTimerList()};
    // What puts back what this one undid: applying it redoes the change.
    TimerListInverse inverse{};
};

// A timer no longer in the list is skipped, a timer already in it is not added twice, and a
// position past the end means the end: an inverse never fails, whatever the list became.
[[nodiscard]] AppliedInverse applyInverse(const TimerList &timers, const TimerListInverse &inverse);

} // namespace chronel::models
