/*
 * Writes a show's configuration as JSON and reads it back. Sections the show does not use are left
 * out on writing, and on reading a missing section stays unset so that the caller can keep what it
 * has. Reading is all or nothing: a section that fails throws before the configuration is
 * returned.
 */
#include "models/exchange/configuration_document.h"

#include "models/exchange/timer_list_json.h"
#include "models/json_read.h"
#include "models/schedule/schedule_projection.h"

namespace chronel::models {

std::string configurationToJson(bool autoAdvance, const std::vector<Chronel> &timers,
                                std::string_view exportDate, std::optional<int> plannedStartMinutes,
                                const std::vector<MessagePreset> &messagePresets,
                                const Automations &automations) {
    Json document = Json::object();
    document["version"] = 1;
    document["export_date"] = std::string(exportDate);
    document["auto_advance"] = autoAdvance;
    if (plannedStartMinutes) {
        document["planned_start"] = formatTimeOfDay(*plannedStartMinutes);
    }
    document["timers"] = timersToJsonArray(timers);
    if (!messagePresets.empty()) {
        document["message_presets"] = messagePresetsToJson(messagePresets);
    }
    // Either part is enough: feed receivers without a single rule must still be written.
    if (!automations.rules.empty() || !automations.feed.empty()) {
        document["automations"] = automationsToJson(automations);
    }
    return dumpPretty(document);
}

ImportedConfiguration configurationFromJson(std::string_view text) {
    const Json document = parseJson(text);
    requireObject(document, "configuration");
    const auto timers = document.find("timers");
    if (timers == document.end()) {
        throw JsonFormatError(std::string(missingTimersError));
    }
    ImportedConfiguration configuration;
    configuration.timers = timersFromJsonArray(*timers);
    configuration.autoAdvance = optionalBool(document, "auto_advance").value_or(false);
    if (const auto planned = document.find("planned_start"); planned != document.end()) {
        // Set for a null too, which tells "the show has no planned start" (true, no minutes) from
        // "the file says nothing of it" (false).
        configuration.hasPlannedStart = true;
        if (!planned->is_null()) {
            const std::optional<std::string> text = optionalString(document, "planned_start");
            configuration.plannedStartMinutes = parseTimeOfDay(text.value_or(""));
            // An unreadable time has to throw here, since leaving the minutes empty would look the
            // same as an explicit null.
            if (!configuration.plannedStartMinutes) {
                throw JsonFormatError("clé \"planned_start\": heure HH:MM attendue");
            }
        }
    }
    if (const auto presets = document.find("message_presets");
        presets != document.end() && !presets->is_null()) {
        configuration.messagePresets = messagePresetsFromJson(*presets);
    }
    if (const auto automations = document.find("automations");
        automations != document.end() && !automations->is_null()) {
        // readAutomations reports a failure in its result, not by throwing, so the field and
        // reason are turned into the JsonFormatError callers expect.
        AutomationsRead read = readAutomations(*automations);
        if (!read.automations) {
            throw JsonFormatError("clé \"automations\": " + read.field + ": " + read.error);
        }
        configuration.automations = std::move(read.automations);
    }
    return configuration;
}

} // namespace chronel::models
