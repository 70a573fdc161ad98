#pragma once

#include "models/json_read.h"

#include <cstdint>
#include <optional>

namespace chronel::models {

// The clock of the current timer. While running, remainingMs was exact at startedAt; the live
// remaining is never stored as it runs down (see liveRemainingMs).
struct TransportState {
    bool running{};
    std::optional<std::int64_t> startedAt{};
    std::int64_t remainingMs{};
    std::int64_t elapsedMs{}; // always 0; kept for the JSON form
    // Time already counted past zero at startedAt (or when stopped): only kept while the show counts
    // overtime, and then remainingMs is 0.
    std::int64_t overtimeMs{};

    struct Changes {
        std::optional<bool> running{};
        std::optional<std::int64_t> startedAt{};
        std::optional<std::int64_t> remainingMs{};
        std::optional<std::int64_t> overtimeMs{};
    };
    [[nodiscard]] TransportState copyWith(const Changes &changes) const;

    // A new stopped transport of the given remaining time.
    [[nodiscard]] static TransportState stopped(std::int64_t remainingMs) {
        return {.remainingMs = remainingMs};
    }

    // max(0, remainingMs - (now - startedAt)); with no start instant, remainingMs.
    [[nodiscard]] std::int64_t liveRemainingMs(std::int64_t nowMs) const;
    // overtimeMs plus, while running, the time since the count reached zero.
    [[nodiscard]] std::int64_t liveOvertimeMs(std::int64_t nowMs) const;

    // "overtime_ms" is written only when there is some, so the form stays as it was without it.
    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
