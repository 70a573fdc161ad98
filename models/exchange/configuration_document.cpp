#include "models/exchange/configuration_document.h"

#include "models/exchange/timer_list_json.h"
#include "models/json_read.h"

namespace chronel::models {

std::string configurationToJson(bool autoAdvance, const std::vector<Chronel> &timers,
                                std::string_view exportDate) {
    Json document = Json::object();
    document["version"] = 1;
    document["export_date"] = std::string(exportDate);
    document["auto_advance"] = autoAdvance;
    document["timers"] = timersToJsonArray(timers);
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
    return configuration;
}

} // namespace chronel::models
