/*
 * Converts lists of timers to and from JSON. Reading goes from the text through a size check and a
 * parse to the "timers" array, whose elements each pass through one converter that also rejects
 * negative durations. A faulty element either ends the import or is logged, recorded and skipped,
 * as the caller chooses; a fault of the document itself throws in both cases. Writing takes the
 * reverse path without these checks.
 */
#include "models/exchange/timer_list_json.h"

#include "models/exchange/import_limits.h"
#include "models/log_sink.h"
#include "models/schedule/schedule_projection.h"
#include "models/unique_ids.h"

#include <algorithm>
#include <utility>

namespace chronel::models {

Chronel importedTimer(const Json &object) {
    Chronel timer = Chronel::fromJson(object);
    // Zero passes. Only the first negative field is named: with duration_ms and warn_red_ms both
    // negative, the error speaks of duration_ms.
    if (const std::vector<std::int64_t Chronel::*> negative = negativeDurations(timer); !negative.empty()) {
        throw JsonFormatError(std::string("clé \"") + std::string(durationKey(negative.front())) +
                              "\": valeur négative");
    }
    return timer;
}

std::vector<std::int64_t Chronel::*> negativeDurations(const Chronel &timer) {
    std::vector<std::int64_t Chronel::*> negative;
    // Member pointers are collected rather than values, so that a caller can hand one to
    // durationKey to name the field.
    for (std::int64_t Chronel::*field : {&Chronel::durationMs, &Chronel::warnYellowMs, &Chronel::warnRedMs}) {
        if (timer.*field < 0) {
            negative.push_back(field);
        }
    }
    return negative;
}

// Every pointer other than the first two gives "warn_red_ms", so a duration added to
// negativeDurations needs its own branch here.
std::string_view durationKey(std::int64_t Chronel::*field) {
    return field == &Chronel::durationMs     ? "duration_ms"
           : field == &Chronel::warnYellowMs ? "warn_yellow_ms"
                                             : "warn_red_ms";
}

std::vector<Chronel> timersFromJsonArray(const Json &timers, BadTimer onBad, ImportRefusals *refusals) {
    if (!timers.is_array()) {
        throw JsonFormatError("clé \"timers\": tableau attendu");
    }
    std::vector<Chronel> result;
    result.reserve(std::min(timers.size(), maxImportedTimers));
    for (std::size_t index = 0; index < timers.size(); ++index) {
        // The limit counts timers kept, not elements read: after two skipped elements, reading
        // stops two positions later. An array that exactly fills the list ends the loop without a
        // refusal. Under refuseAll too, the limit shortens the list instead of throwing.
        if (result.size() == maxImportedTimers) {
            const std::string what = "limite de " + std::to_string(maxImportedTimers) +
                                     " timers atteinte, timers " + std::to_string(index + 1) +
                                     " et suivants ignorés";
            logLine("Erreur lors du parsing JSON: " + what);
            if (refusals != nullptr) {
                refusals->add(what);
            }
            break;
        }
        try {
            result.push_back(importedTimer(timers[index]));
        } catch (const JsonFormatError &error) {
            std::string what = "timer " + std::to_string(index + 1) + ": " + error.what();
            if (onBad == BadTimer::refuseAll) {
                // Thrown again with the element's position, counted from 1, which importedTimer
                // does not know.
                throw JsonFormatError(what);
            }
            logLine("Erreur lors du parsing JSON: " + what);
            if (refusals != nullptr) {
                refusals->add(std::move(what));
            }
        }
    }
    // Needs the whole list, hence after the loop; skipped timers take no part.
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
    // The ordered JSON type keeps insertion order, so these assignments fix the order of the keys
    // in the output.
    document["version"] = "1.0";
    document["exported_at"] = std::string(exportedAt);
    document["timers"] = timersToJsonArray(timers);
    return dumpPretty(document);
}

std::vector<Chronel> timersFromJsonDocument(std::string_view text) {
    return readTimersJsonDocument(text).timers;
}

TimerImport readTimersJsonDocument(std::string_view text) {
    // Comes before the parse, so that an oversized text is never parsed.
    requireImportSize(text);
    const Json document = parseJson(text);
    requireObject(document, "fichier de timers");
    const auto timers = document.find("timers");
    if (timers == document.end()) {
        throw JsonFormatError("clé \"timers\" manquante");
    }
    // A configuration read as a timer list: its planned start is not taken, but one that is no time
    // of day is a fault of the file, said as the configuration import says it.
    if (const auto planned = document.find("planned_start");
        planned != document.end() && !planned->is_null() &&
        !(planned->is_string() && parseTimeOfDay(planned->get_ref<const std::string &>()))) {
        // Logged only: nothing is added to the refusals and the timers are still read.
        logLine("Erreur lors du parsing JSON: clé \"planned_start\": heure HH:MM attendue, valeur ignorée");
    }
    TimerImport read;
    read.timers = timersFromJsonArray(*timers, BadTimer::skip, &read.refusals);
    return read;
}

} // namespace chronel::models
