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

    struct Changes {
        std::optional<bool> running{};
        std::optional<std::int64_t> startedAt{};
        std::optional<std::int64_t> remainingMs{};
    };
    [[nodiscard]] TransportState copyWith(const Changes &changes) const;

    // A new stopped transport of the given remaining time.
    [[nodiscard]] static TransportState stopped(std::int64_t remainingMs) {
        return {.remainingMs = remainingMs};
    }

    // max(0, remainingMs - (now - startedAt)); with no start instant, remainingMs.
    [[nodiscard]] std::int64_t liveRemainingMs(std::int64_t nowMs) const;

    [[nodiscard]] Json toJson() const;
};

} // namespace chronel::models
