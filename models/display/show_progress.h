#pragma once

#include "models/room_state.h"

#include <cstdint>
#include <string>

namespace chronel::models {

// How far the whole running order has come. The timers before the current one count as done, the
// ones after it as not started, whatever ran before; the current one counts what has run of its own
// duration, so time added beyond its duration counts nothing until it is used up again.
struct ShowProgress {
    std::int64_t totalMs{};   // sum of the durations
    std::int64_t elapsedMs{}; // held between 0 and total
    std::int64_t leftMs{};    // total - elapsed
    double fraction{};        // elapsed / total, held between 0 and 1
    int timerCount{};
    bool hasCurrent{}; // currentId is set, even when it names no timer
    int position{};    // current timer's place from 1; 0 when currentId names no timer
    bool visible{};    // at least one timer and a total above zero
};

// The bar's colour band: below half, from half, from 80 %.
enum class ProgressBand { early, middle, late };

// Read from the state and the clock now; recomputed from the list at each call.
[[nodiscard]] ShowProgress computeShowProgress(const RoomState &state, std::int64_t nowMs);
[[nodiscard]] ProgressBand progressBand(const ShowProgress &progress);

// "42.5% complété": the fraction in percent with one decimal and a point.
[[nodiscard]] std::string percentText(double fraction);
// "1 timer au total", "5 timers au total".
[[nodiscard]] std::string timerCountText(int count);

} // namespace chronel::models
