#pragma once

#include <cstdint>
#include <limits>

namespace chronel::models {

// Time arithmetic that never overflows: durations and instants come from files, imports and the
// wall clock, so any of them may sit near the limits of 64 bits. Results outside the range are
// clamped to it, which keeps every comparison with zero right.

namespace detail {
__extension__ typedef __int128 WideMs;

[[nodiscard]] constexpr std::int64_t clampToMs(WideMs value) {
    constexpr WideMs low = std::numeric_limits<std::int64_t>::min();
    constexpr WideMs high = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value < low ? low : value > high ? high : value);
}
} // namespace detail

[[nodiscard]] constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    return detail::clampToMs(static_cast<detail::WideMs>(a) + b);
}

[[nodiscard]] constexpr std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    return detail::clampToMs(static_cast<detail::WideMs>(a) - b);
}

// remainingMs - (nowMs - startedAtMs), exact before the clamp; not clamped at zero.
[[nodiscard]] constexpr std::int64_t remainingAfter(std::int64_t remainingMs, std::int64_t startedAtMs,
                                                    std::int64_t nowMs) {
    return detail::clampToMs(static_cast<detail::WideMs>(remainingMs) - nowMs + startedAtMs);
}

} // namespace chronel::models
