#pragma once

#include "models/json_read.h"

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

    struct Fields {
        std::optional<std::string> id{}; // none: a new random UUID
        std::string title{};
        std::string speaker{};
        std::int64_t durationMs{};
        std::optional<std::int64_t> warnYellowMs{};
        std::optional<std::int64_t> warnRedMs{};
        std::string notes{};
    };
    [[nodiscard]] static Chronel create(Fields fields);

    // Throws JsonFormatError on a missing required key or a value of the wrong type.
    [[nodiscard]] static Chronel fromJson(const Json &object);
    [[nodiscard]] Json toJson() const;
};

// Whether two timers hold the same fields.
[[nodiscard]] bool sameTimer(const Chronel &a, const Chronel &b);

} // namespace chronel::models
