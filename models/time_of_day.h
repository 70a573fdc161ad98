#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

// Times of day of the show's time zone, which the machine's clock gives: the offset of local time
// from UTC at an instant (local less UTC, in milliseconds). It changes with summer time, so every
// conversion asks it at the instant concerned.
using UtcOffsetAt = std::function<std::int64_t(std::int64_t instantMs)>;

// "HH:MM" or "HH:MM:SS", from 00:00 to 23:59:59, as milliseconds after midnight; anything else is
// none.
[[nodiscard]] std::optional<std::int64_t> parseClockTime(std::string_view text);
// Milliseconds after midnight as "HH:MM", or "HH:MM:SS" when the seconds are not zero.
[[nodiscard]] std::string formatClockTime(std::int64_t msOfDay);

// The instant at which the local clock reads msOfDay, nearest to nowMs (at most twelve hours either
// way): a time of day just past is taken as past, not as tomorrow's.
[[nodiscard]] std::int64_t nearestInstantOfTimeOfDay(std::int64_t msOfDay, std::int64_t nowMs,
                                                     const UtcOffsetAt &offsetAt);
// The first instant after afterMs at which the local clock reads msOfDay. On the night summer time
// begins, a time the clock skips falls on the instant an hour later.
[[nodiscard]] std::int64_t nextInstantOfTimeOfDay(std::int64_t msOfDay, std::int64_t afterMs,
                                                  const UtcOffsetAt &offsetAt);

} // namespace chronel::models
