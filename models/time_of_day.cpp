/*
 * Reads and prints clock times, and finds the instants at which the local clock shows one. The
 * searches work in local time: the instant plus its offset is floored to local midnight, days and
 * the time of day are added, and instantOfLocal turns that reading back into an instant. The
 * offset is asked again for each candidate day, since the days may lie on two sides of a change of
 * summer time.
 */
#include "models/time_of_day.h"

#include "models/schedule/schedule_projection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>

namespace chronel::models {

namespace {

// Does not check the length: the caller must know that both characters exist. Signs and spaces are
// refused.
std::optional<int> twoDigits(std::string_view text, std::size_t at, int max) {
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9') {
        return std::nullopt;
    }
    const int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

// Rounds down where C++ division rounds toward zero: -1 over a day gives -1, not 0, so an instant
// before the epoch still finds the midnight before it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The instant at which the local clock reads localMs (local milliseconds since the epoch): the
// offset is asked again at the instant found, so a date on the other side of a change of summer
// time gets its own offset.
std::int64_t instantOfLocal(std::int64_t localMs, const UtcOffsetAt &offsetAt) {
    // The local reading serves as an instant just to get a first offset, which the next lines
    // correct.
    std::int64_t instant = localMs - offsetAt(localMs);
    const std::int64_t offset = offsetAt(instant);
    instant = localMs - offset;
    // A local time the clock skips: neither offset reads it back; the later one is taken.
    const std::int64_t again = offsetAt(instant);
    // Say the offset goes from +1 h to +2 h at 01:00 UTC and 02:30 is asked. The first guess is
    // 00:30 UTC, whose offset gives 01:30 UTC, where the offset is +2 h. Of 01:30 and 00:30 the
    // later is taken, and the clock reads 03:30 there.
    return again == offset ? instant : std::max(instant, localMs - again);
}

} // namespace

std::optional<std::int64_t> parseClockTime(std::string_view text) {
    // The length is settled first, so every index read here and below exists; "9:30" is refused.
    if ((text.size() != 5 && text.size() != 8) || text[2] != ':' || (text.size() == 8 && text[5] != ':')) {
        return std::nullopt;
    }
    const std::optional<int> hours = twoDigits(text, 0, 23);
    const std::optional<int> minutes = twoDigits(text, 3, 59);
    const std::optional<int> seconds = text.size() == 8 ? twoDigits(text, 6, 59) : std::optional<int>(0);
    if (!hours || !minutes || !seconds) {
        return std::nullopt;
    }
    return (std::int64_t{*hours} * 3600 + std::int64_t{*minutes} * 60 + *seconds) * 1000;
}

std::string formatClockTime(std::int64_t msOfDay) {
    // Wraps any value into one day, negative ones too: -60 000 becomes 86 340 s, printed as 23:59.
    const std::int64_t seconds = ((msOfDay / 1000) % 86'400 + 86'400) % 86'400;
    std::array<char, 16> text{};
    if (seconds % 60 == 0) {
        std::snprintf(text.data(), text.size(), "%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60));
    } else {
        std::snprintf(text.data(), text.size(), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }
    return text.data();
}

std::int64_t nearestInstantOfTimeOfDay(std::int64_t msOfDay, std::int64_t nowMs,
                                       const UtcOffsetAt &offsetAt) {
    const std::int64_t localMidnight = floorDiv(nowMs + offsetAt(nowMs), dayMs) * dayMs;
    std::int64_t best = instantOfLocal(localMidnight + msOfDay, offsetAt);
    // The neighbouring days matter around midnight: at 00:10, the nearest 23:50 is twenty minutes
    // ago, on the day before. On a tie, the candidate found first stays.
    for (const std::int64_t days : {-1, 1}) {
        const std::int64_t candidate = instantOfLocal(localMidnight + days * dayMs + msOfDay, offsetAt);
        if (std::llabs(candidate - nowMs) < std::llabs(best - nowMs)) {
            best = candidate;
        }
    }
    return best;
}

std::int64_t nextInstantOfTimeOfDay(std::int64_t msOfDay, std::int64_t afterMs, const UtcOffsetAt &offsetAt) {
    const std::int64_t localMidnight = floorDiv(afterMs + offsetAt(afterMs), dayMs) * dayMs;
    // The days are tried in order and the instant must be strictly later: asked at exactly 10:00
    // for 10:00, the answer is the next day's.
    for (const std::int64_t days : {-1, 0, 1, 2}) {
        const std::int64_t candidate = instantOfLocal(localMidnight + days * dayMs + msOfDay, offsetAt);
        if (candidate > afterMs) {
            return candidate;
        }
    }
    return instantOfLocal(localMidnight + 3 * dayMs + msOfDay, offsetAt);
}

} // namespace chronel::models
