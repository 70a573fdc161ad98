#pragma once

#include "models/chronel.h"
#include "models/json_read.h"

#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The exchange form of the running order: {"version": "1.0", "exported_at": ..., "timers": [...]},
// two-space indented, non-ASCII text as it is, no line break after the closing brace.
[[nodiscard]] std::string timersToJsonDocument(const std::vector<Chronel> &timers,
                                               std::string_view exportedAt);

// All or nothing: the text must be a JSON object whose "timers" is an array of timer objects; every
// other key is ignored. Throws JsonFormatError (invalid UTF-8 included) on the first fault.
[[nodiscard]] std::vector<Chronel> timersFromJsonDocument(std::string_view text);

// The timer objects of a "timers" value, in order; throws JsonFormatError naming the faulty element.
[[nodiscard]] std::vector<Chronel> timersFromJsonArray(const Json &timers);
[[nodiscard]] Json timersToJsonArray(const std::vector<Chronel> &timers);

} // namespace chronel::models
