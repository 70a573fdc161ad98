/*
 * Turns a list of timers into a JSON document and back. The array functions do the work on the
 * "timers" value and can be used alone; the document functions add or check the object around it.
 * Reading builds the full list before returning, so one faulty element leaves the caller with no
 * partial result.
 */
#include "models/exchange/timer_list_json.h"

#include "models/unique_ids.h"

namespace chronel::models {

std::vector<Chronel> timersFromJsonArray(const Json &timers) {
    if (!timers.is_array()) {
        throw JsonFormatError("clé \"timers\": tableau attendu");
    }
    std::vector<Chronel> result;
    result.reserve(timers.size());
    for (std::size_t index = 0; index < timers.size(); ++index) {
        try {
            result.push_back(Chronel::fromJson(timers[index]));
        } catch (const JsonFormatError &error) {
            // Positions count from 1 in the message: a fault in timers[0] starts with "timer 1: ".
            throw JsonFormatError("timer " + std::to_string(index + 1) + ": " + error.what());
        }
    }
    makeIdsUnique(result);
    return result;
}

Json timersToJsonArray(const std::vector<Chronel> &timers) {
    Json array = Json::array();
    for (const Chronel &timer : timers) {
        array.push_back(timer.toJson());
    }
    return array;
}

std::string timersToJsonDocument(const std::vector<Chronel> &timers, std::string_view exportedAt) {
    Json document = Json::object();
    document["version"] = "1.0";
    document["exported_at"] = std::string(exportedAt);
    document["timers"] = timersToJsonArray(timers);
    return dumpPretty(document);
}

std::vector<Chronel> timersFromJsonDocument(std::string_view text) {
    const Json document = parseJson(text);
    requireObject(document, "fichier de timers");
    // A null "timers" is found here and fails later, in timersFromJsonArray, as not being an
    // array.
    const auto timers = document.find("timers");
    if (timers == document.end()) {
        throw JsonFormatError("clé \"timers\" manquante");
    }
    return timersFromJsonArray(*timers);
}

} // namespace chronel::models
