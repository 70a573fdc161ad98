#pragma once

#include "models/chronel.h"

#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The error text of a configuration file without "timers", as the import panel shows it.
inline constexpr std::string_view missingTimersError =
    "Exception: Configuration invalide: clé \"timers\" manquante";

// What a configuration file brings back: the running order and the automatic-advance setting.
struct ImportedConfiguration {
    std::vector<Chronel> timers{};
    bool autoAdvance{};
};

// {"version": 1, "export_date": ..., "auto_advance": ..., "timers": [...]}, two-space indented.
[[nodiscard]] std::string configurationToJson(bool autoAdvance, const std::vector<Chronel> &timers,
                                              std::string_view exportDate);

// Only "timers" is required (an array of timer objects, all of them readable); "auto_advance" is a
// boolean, false when missing or null; "version", "export_date" and other keys are not read.
// Throws JsonFormatError; its text is missingTimersError when "timers" is missing.
[[nodiscard]] ImportedConfiguration configurationFromJson(std::string_view text);

} // namespace chronel::models
