#pragma once

#include "models/chronel.h"

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::models {

// Texts of the times the operator window shows. Seconds are always cut, never rounded up, and a
// negative time reads as zero.

// The live countdown: at least two minute digits, "05:00", "125:00".
[[nodiscard]] std::string formatCountdown(std::int64_t ms);
// Time counted past zero: "+" and the countdown's form, "+01:05".
[[nodiscard]] std::string formatOvertime(std::int64_t ms);
// A row of the running order: minutes without leading zero, "5:00", "60:00".
[[nodiscard]] std::string formatDuration(std::int64_t ms);
// The show progress: "M:SS" below an hour, "H:MM:SS" from an hour.
[[nodiscard]] std::string formatShowTime(std::int64_t ms);

enum class WarningLevel { normal, warning, critical };

// The colour band of a remaining time against the current timer's thresholds, both inclusive; no
// current timer or no time left is critical.
[[nodiscard]] WarningLevel warningLevel(std::int64_t remainingMs, const Chronel *current);

// How long until a running countdown with `remainingMs` left shows something else: its whole
// seconds (cut, so "04:59" comes when the time left falls below five minutes) or its colour band.
// Nothing more changes once no time is left.
[[nodiscard]] std::optional<std::int64_t> msUntilCountdownChanges(std::int64_t remainingMs,
                                                                  const Chronel *current);
// The same for a timer counting overtime, "+MM:SS", with `overtimeMs` past zero: the sign comes at
// the first millisecond past zero, then each whole second.
[[nodiscard]] std::int64_t msUntilOvertimeChanges(std::int64_t overtimeMs);

} // namespace chronel::models
