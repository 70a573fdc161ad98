#pragma once

#include <cstdint>

namespace chronel::services {

// The show's time zone is the machine's the server runs on: its offset from UTC at an instant
// (milliseconds since the epoch), in milliseconds, local less UTC.
[[nodiscard]] std::int64_t localUtcOffsetMs(std::int64_t instantMs);

} // namespace chronel::services
