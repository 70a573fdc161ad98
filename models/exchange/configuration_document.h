#pragma once

#include "models/automation/automation_rules.h"
#include "models/chronel.h"
#include "models/message_presets.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The error text of a configuration file without "timers", as the import panel shows it.
inline constexpr std::string_view missingTimersError =
    "Exception: Configuration invalide: clé \"timers\" manquante";

// What a configuration file brings back: the running order, the automatic-advance setting and,
// when the file says anything of it, the planned start of the show.
struct ImportedConfiguration {
    std::vector<Chronel> timers{};
    bool autoAdvance{};
    bool hasPlannedStart{}; // false: the file predates plans, the current one is kept
    std::optional<int> plannedStartMinutes{};
    // None: the file predates the presets, the current ones are kept.
    std::optional<std::vector<MessagePreset>> messagePresets{};
    // None: the file predates the automations, the current ones are kept.
    std::optional<Automations> automations{};
};

// {"version": 1, "export_date": ..., "auto_advance": ..., "timers": [...]}, two-space indented,
// with "planned_start": "HH:MM" after "auto_advance" when the show has a planned start, and the
// show's "message_presets" (see messagePresetsToJson) when it has any, and "automations" (see
// automationsToJson) last when the show has rules or feed receivers.
[[nodiscard]] std::string configurationToJson(bool autoAdvance, const std::vector<Chronel> &timers,
                                              std::string_view exportDate,
                                              std::optional<int> plannedStartMinutes = std::nullopt,
                                              const std::vector<MessagePreset> &messagePresets = {},
                                              const Automations &automations = {});

// Only "timers" is required (an array of timer objects, all of them readable); "auto_advance" is a
// boolean, false when missing or null; "planned_start" is "HH:MM" or null; "message_presets" as
// messagePresetsFromJson reads it, or null; "automations" as readAutomations reads it, or null;
// "version",
// "export_date" and other keys are not read.
// Throws JsonFormatError; its text is missingTimersError when "timers" is missing.
[[nodiscard]] ImportedConfiguration configurationFromJson(std::string_view text);

} // namespace chronel::models
