/*
 * Turns milliseconds into the operator window's time texts, picks the warning band and tells how
 * long a text or band stays as it is. The formatters share split, which cuts to whole seconds and
 * holds negative times at zero. The two waiting functions rest on that same cutting and on the
 * inclusive thresholds of warningLevel, so a change to either rule must be made in both places.
 */
#include "models/display/time_text.h"

#include <algorithm>
#include <cstdio>

namespace chronel::models {

namespace {

struct Split {
    std::int64_t hours;
    std::int64_t minutes; // whole minutes, or minutes within the hour when hours are split off
    std::int64_t seconds;
};

Split split(std::int64_t ms, bool withHours) {
    const std::int64_t clamped = std::max<std::int64_t>(ms, 0);
    const std::int64_t totalMinutes = clamped / 60'000;
    const std::int64_t seconds = clamped % 60'000 / 1000;
    if (!withHours) {
        return {0, totalMinutes, seconds};
    }
    return {totalMinutes / 60, totalMinutes % 60, seconds};
}

std::string print(const char *format, auto... values) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length the full text would need, or a negative number on failure; the
    // clamp keeps the copy inside the buffer.
    return {text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1))};
}

} // namespace

std::string formatCountdown(std::int64_t ms) {
    const Split time = split(ms, false);
    return print("%02lld:%02lld", static_cast<long long>(time.minutes), static_cast<long long>(time.seconds));
}

std::string formatOvertime(std::int64_t ms) {
    // Appended, not prefixed: GCC 12 at -O3 warns falsely on a literal + std::string (PR 105651).
    std::string text(1, '+');
    text += formatCountdown(ms);
    return text;
}

std::string formatDuration(std::int64_t ms) {
    const Split time = split(ms, false);
    return print("%lld:%02lld", static_cast<long long>(time.minutes), static_cast<long long>(time.seconds));
}

std::string formatShowTime(std::int64_t ms) {
    const Split time = split(ms, true);
    // 3599000 gives "59:59" and 3600000 gives "1:00:00".
    if (time.hours == 0) {
        return print("%lld:%02lld", static_cast<long long>(time.minutes),
                     static_cast<long long>(time.seconds));
    }
    return print("%lld:%02lld:%02lld", static_cast<long long>(time.hours),
                 static_cast<long long>(time.minutes), static_cast<long long>(time.seconds));
}

WarningLevel warningLevel(std::int64_t remainingMs, const Chronel *current) {
    // Red is tested before yellow, so it wins when the thresholds overlap.
    if (current == nullptr || remainingMs <= 0 || remainingMs <= current->warnRedMs) {
        return WarningLevel::critical;
    }
    if (remainingMs <= current->warnYellowMs) {
        return WarningLevel::warning;
    }
    return WarningLevel::normal;
}

std::optional<std::int64_t> msUntilCountdownChanges(std::int64_t remainingMs, const Chronel *current) {
    if (remainingMs <= 0) {
        return std::nullopt;
    }
    // With 5250 left the text reads "00:05" down to 5000 and changes at 4999, which is 250 + 1 =
    // 251 ms away.
    std::int64_t next = remainingMs % 1000 + 1;
    if (current != nullptr) {
        for (const std::int64_t threshold : {current->warnYellowMs, current->warnRedMs}) {
            // A band begins at its threshold, so no extra millisecond is added: 60500 left with a
            // threshold of 60000 gives 500, not 501. Thresholds already reached are passed over.
            if (threshold > 0 && threshold < remainingMs) {
                next = std::min(next, remainingMs - threshold);
            }
        }
    }
    // With 400 left the first estimate is 401, but the time runs out after 400.
    return std::min(next, remainingMs);
}

std::int64_t msUntilOvertimeChanges(std::int64_t overtimeMs) {
    // 1250 past zero leaves 750 to the next whole second; exactly 2000 waits a full 1000.
    return overtimeMs <= 0 ? 1 : 1000 - overtimeMs % 1000;
}

} // namespace chronel::models
