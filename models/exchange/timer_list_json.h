#pragma once

#include "models/chronel.h"
#include "models/exchange/import_limits.h"
#include "models/json_read.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The exchange form of the running order: {"version": "1.0", "exported_at": ..., "timers": [...]},
// two-space indented, non-ASCII text as it is, no line break after the closing brace.
[[nodiscard]] std::string timersToJsonDocument(const std::vector<Chronel> &timers,
                                               std::string_view exportedAt);

// The text must be a JSON object whose "timers" is an array; every other key is ignored (a
// "planned_start" that is no time of day is logged). A timer that cannot be used is logged
// ("Erreur lors du parsing JSON: timer <n>: ...") and skipped, the others are kept. Throws std::length_error
// past maxImportBytes, JsonFormatError (invalid UTF-8 included) when the document itself is unusable.
[[nodiscard]] std::vector<Chronel> timersFromJsonDocument(std::string_view text);
// The same, with each timer left out refused as "timer <n>: ..." (the limit included).
[[nodiscard]] TimerImport readTimersJsonDocument(std::string_view text);

// One timer of the exchange form, as the readers take it: Chronel::fromJson's keys and types, and no
// negative duration or warning. Throws JsonFormatError naming the key at fault.
[[nodiscard]] Chronel importedTimer(const Json &object);

// What a faulty timer of the array does: stop the whole import, or only go missing from it.
enum class BadTimer { refuseAll, skip };

// The timer objects of a "timers" value, in order, at most maxImportedTimers (the rest is logged
// and left out); negative durations and warnings are faults. refuseAll throws JsonFormatError
// naming the faulty element; skip adds each refusal to refusals, when given.
[[nodiscard]] std::vector<Chronel> timersFromJsonArray(const Json &timers,
                                                       BadTimer onBad = BadTimer::refuseAll,
                                                       ImportRefusals *refusals = nullptr);
[[nodiscard]] Json timersToJsonArray(const std::vector<Chronel> &timers);

// The timer's durations that are negative (its duration, then its warnings), in that order, and
// the key of one in the timer's JSON form ("duration_ms", "warn_yellow_ms", "warn_red_ms").
[[nodiscard]] std::vector<std::int64_t Chronel::*> negativeDurations(const Chronel &timer);
[[nodiscard]] std::string_view durationKey(std::int64_t Chronel::*field);

} // namespace chronel::models
