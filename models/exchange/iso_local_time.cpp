/*
 * Builds an ISO 8601 text by appending the calendar fields in order, each zero-padded to a fixed
 * width. The values are written as given, with no range check.
 */
#include "models/exchange/iso_local_time.h"

#include <cstdlib>

namespace chronel::models {

namespace {

std::string padded(int value, std::size_t width) {
    // Widened before abs because the magnitude of the lowest int does not fit in an int. The sign
    // is lost here, so the year branch writes it separately.
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), '0');
    }
    return digits;
}

} // namespace

std::string formatIsoLocalTime(const LocalDateTime &time) {
    std::string text;
    if (time.year >= 0 && time.year <= 9999) {
        text = padded(time.year, 4);
    } else {
        text.push_back(time.year < 0 ? '-' : '+');
        text.append(padded(time.year, 6));
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on char + std::string chains.
    const auto append = [&text](char separator, int value, std::size_t width) {
        text.push_back(separator);
        text.append(padded(value, width));
    };
    append('-', time.month, 2);
    append('-', time.day, 2);
    append('T', time.hour, 2);
    append(':', time.minute, 2);
    append(':', time.second, 2);
    append('.', time.millisecond, 3);
    // Counts only the microseconds past the millisecond: 589 and 793 give .589793.
    if (time.microsecond != 0) {
        text += padded(time.microsecond, 3);
    }
    return text;
}

} // namespace chronel::models
