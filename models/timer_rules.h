#pragma once

#include "models/chronel.h"

#include <optional>
#include <string>
#include <variant>

namespace chronel::models {

// A value refused: the key of the field at fault in the timer's JSON form ("title",
// "duration_ms", ...) and the sentence the operator reads.
struct FieldFault {
    std::string field{};
    std::string message{};
};

// The timer editor's rules, which every way of adding or changing a timer follows: a title, a
// duration above zero, and warnings as models/warning_thresholds.h chooses them (a warning not
// given is automatic). The timer, or the first field at fault.
[[nodiscard]] std::variant<Chronel, FieldFault> makeTimer(const Chronel::Fields &fields);

// The same rules for a timer whose warnings are both set.
[[nodiscard]] std::optional<FieldFault> checkTimer(const Chronel &timer);

} // namespace chronel::models
