#include "models/exchange/iso_local_time.h"

#include <cstdlib>

namespace chronel::models {

namespace {

std::string padded(int value, std::size_t width) {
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
        text = (time.year < 0 ? "-" : "+") + padded(time.year, 6);
    }
    text += '-' + padded(time.month, 2) + '-' + padded(time.day, 2) + 'T' + padded(time.hour, 2) + ':' +
            padded(time.minute, 2) + ':' + padded(time.second, 2) + '.' + padded(time.millisecond, 3);
    if (time.microsecond != 0) {
        text += padded(time.microsecond, 3);
    }
    return text;
}

} // namespace chronel::models
