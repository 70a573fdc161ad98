#pragma once

#include <string>

namespace chronel::models {

// A local date and time as the calendar shows it (no zone).
struct LocalDateTime {
    int year{};
    int month{};
    int day{};
    int hour{};
    int minute{};
    int second{};
    int millisecond{};
    int microsecond{};
};

// ISO 8601 without zone designator: 2025-03-14T09:26:53.589, with three more digits when the
// microseconds are not zero (2025-03-14T09:26:53.589793). Years outside 0..9999 get a sign and six
// digits.
[[nodiscard]] std::string formatIsoLocalTime(const LocalDateTime &time);

} // namespace chronel::models
