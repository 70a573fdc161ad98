#pragma once

#include "models/json_read.h"
#include "models/timer_kind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::models {

// Default thresholds: 20 % and 5 % of the duration, halves rounded away from zero.
[[nodiscard]] std::int64_t defaultWarnYellowMs(std::int64_t durationMs);
[[nodiscard]] std::int64_t defaultWarnRedMs(std::int64_t durationMs);

// One timer of the running order. It has no copyWith: a changed timer is a new one built with the
// same id (thresholds that are not given are computed again from the new duration, and from the
// other threshold as models/warning_thresholds.h says).
struct Chronel {
    std::string id{};
    std::string title{};
    std::string speaker{};
    std::int64_t durationMs{};
    std::int64_t warnYellowMs{};
    std::int64_t warnRedMs{};
    std::string notes{};
    TimerKind kind{TimerKind::countdown};
    // until: the local time of day it ends at, in milliseconds after midnight.
    std::optional<std::int64_t> endTimeMs{};
    // None: the show's default (see endActionOf in models/room_state.h).
    std::optional<EndAction> endAction{};
    // Shown in place of the digits by the end action "hide".
    std::string endText{};
    // Started by itself at this local time of day (milliseconds after midnight) while the show runs
    // on the clock.
    std::optional<std::int64_t> fixedStartMs{};

    struct Fields {
        std::optional<std::string> id{}; // none: a new random UUID
        std::string title{};
        std::string speaker{};
        std::int64_t durationMs{};
        std::optional<std::int64_t> warnYellowMs{};
        std::optional<std::int64_t> warnRedMs{};
        std::string notes{};
        TimerKind kind{TimerKind::countdown};
        std::optional<std::int64_t> endTimeMs{};
        std::optional<EndAction> endAction{};
        std::string endText{};
        std::optional<std::int64_t> fixedStartMs{};
    };
    [[nodiscard]] static Chronel create(Fields fields);

    // Throws JsonFormatError on a missing required key or a value of the wrong type. A timer without
    // "kind" is a countdown; "end_time" and "fixed_start" are "HH:MM" or "HH:MM:SS".
    [[nodiscard]] static Chronel fromJson(const Json &object);
    // "kind", "end_time", "end_action", "end_text" and "fixed_start" are written only when they hold
    // something other than a countdown's defaults, so a countdown's form stays as it was.
    [[nodiscard]] Json toJson() const;
    // The fields the timer was made from, to build a changed copy.
    [[nodiscard]] Fields fields() const;
};

// Whether two timers hold the same fields.
[[nodiscard]] bool sameTimer(const Chronel &a, const Chronel &b);

} // namespace chronel::models
