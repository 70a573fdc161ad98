#pragma once

#include "models/clock.h"
#include "models/room_state.h"

#include <functional>

namespace chronel::services {

// Where the server's answers and states come from.
using StateSource = std::function<models::RoomState()>;

// The source's state, or the initial state while there is no source.
[[nodiscard]] inline models::RoomState currentStateOf(const StateSource &source, const models::Clock &clock) {
    return source ? source() : models::RoomState::initial(clock.nowMs());
}

} // namespace chronel::services
