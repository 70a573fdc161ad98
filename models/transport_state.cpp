/*
 * Computes the live values of a timer from a stored start instant and the time the caller passes
 * in. Nothing here ticks or changes the state, so the same instant gives the same answer.
 */
#include "models/transport_state.h"

#include "models/time_arithmetic.h"
#include <algorithm>

namespace chronel::models {

TransportState TransportState::copyWith(const Changes &changes) const {
    // An empty change means keep, so a start instant can be replaced here but not cleared.
    return {.running = changes.running.value_or(running),
            .startedAt = changes.startedAt ? changes.startedAt : startedAt,
            .remainingMs = changes.remainingMs.value_or(remainingMs),
            .elapsedMs = 0,
            .overtimeMs = changes.overtimeMs.value_or(overtimeMs)};
}

std::int64_t TransportState::liveRemainingMs(std::int64_t nowMs) const {
    if (!startedAt) {
        return remainingMs;
    }
    return std::max<std::int64_t>(0, remainingAfter(remainingMs, *startedAt, nowMs));
}

std::int64_t TransportState::liveOvertimeMs(std::int64_t nowMs) const {
    if (!running || !startedAt) {
        return overtimeMs;
    }
    // With 5000 ms remaining at instant 1000, instant 8000 is 2000 ms past zero. Before zero this
    // is negative, and the max below adds nothing.
    const std::int64_t pastZero = -remainingAfter(remainingMs, *startedAt, nowMs);
    return saturatingAdd(overtimeMs, std::max<std::int64_t>(0, pastZero));
}

Json TransportState::toJson() const {
    Json object = Json::object();
    object["running"] = running;
    object["started_at"] = startedAt ? Json(*startedAt) : Json(nullptr);
    object["remaining_ms"] = remainingMs;
    object["elapsed_ms"] = elapsedMs;
    if (overtimeMs > 0) {
        object["overtime_ms"] = overtimeMs;
    }
    return object;
}

} // namespace chronel::models
