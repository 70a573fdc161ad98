#pragma once

#include <cstdint>

namespace chronel::models {

// value / divisor rounded to the nearest integer, halves away from zero, without overflow.
// divisor must be positive.
[[nodiscard]] constexpr std::int64_t divideRounded(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    const std::int64_t remainder = value % divisor;
    const std::int64_t twiceRemainder = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twiceRemainder >= divisor) {
        return value < 0 ? quotient - 1 : quotient + 1;
    }
    return quotient;
}

} // namespace chronel::models
