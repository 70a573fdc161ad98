#pragma once

#include "models/chronel.h"

#include <cstdint>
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

} // namespace chronel::models
