#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <cstdint>

namespace chronel::services {

// The JSON forms of the show API. Each item carries the revision at which it last changed; every
// answer that carries the show carries the show's "revision".

// The timer's exchange form with its "position" (from 1) and "revision".
[[nodiscard]] models::Json timerJson(const models::RoomState &state, std::size_t index);
// {"revision", "timers": [...]}.
[[nodiscard]] models::Json timerListJson(const models::RoomState &state);
// {"auto_advance", "overtime", "planned_start" ("HH:MM" or null), "blackout", "sounds", "revision"}.
[[nodiscard]] models::Json settingsJson(const models::RoomState &state);
// The displays' look as the settings file keeps it, with its "revision".
[[nodiscard]] models::Json lookJson(const models::RoomState &state);
// The state's plain form with the show's "revision", the timers in their API form, "settings",
// "look" and "schedule" (where the show stands against its plan, in local time).
[[nodiscard]] models::Json showJson(const models::RoomState &state, std::int64_t utcOffsetMs);

} // namespace chronel::services
