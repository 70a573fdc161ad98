/*
 * Builds timers from fields or JSON and writes them back as JSON. fromJson only reads and checks
 * the keys, then hands them to create, which fills in an id or thresholds left out. toJson writes
 * the thresholds as plain numbers, so a timer read back keeps them instead of having them computed
 * again. For a changed copy, take fields(), alter them and pass them to create.
 */
#include "models/chronel.h"

#include "models/rounding.h"
#include "models/time_of_day.h"
#include "models/uuid.h"
#include "models/warning_thresholds.h"

#include <utility>

namespace chronel::models {

// For example, 300000 ms gives a yellow threshold of 60000.
std::int64_t defaultWarnYellowMs(std::int64_t durationMs) {
    return divideRounded(durationMs, 5);
}

// For example, 300000 ms gives a red threshold of 15000.
std::int64_t defaultWarnRedMs(std::int64_t durationMs) {
    return divideRounded(durationMs, 20);
}

Chronel Chronel::create(Fields fields) {
    const std::int64_t duration = fields.durationMs;
    // A missing threshold is computed from the duration and the other threshold as it was given;
    // when both are missing, neither computation sees the other's result. An id that is present
    // but empty is kept, as only an absent one gets a UUID.
    return {.id = fields.id ? std::move(*fields.id) : generateUuidV4(),
            .title = std::move(fields.title),
            .speaker = std::move(fields.speaker),
            .durationMs = duration,
            .warnYellowMs = fields.warnYellowMs.value_or(automaticWarnYellowMs(duration, fields.warnRedMs)),
            .warnRedMs = fields.warnRedMs.value_or(automaticWarnRedMs(duration, fields.warnYellowMs)),
            .notes = std::move(fields.notes),
            .kind = fields.kind,
            .endTimeMs = fields.endTimeMs,
            .endAction = fields.endAction,
            .endText = std::move(fields.endText),
            .fixedStartMs = fields.fixedStartMs};
}

Chronel::Fields Chronel::fields() const {
    // Both thresholds come out filled in. A caller that changes durationMs and wants automatic
    // thresholds must reset them first, or create keeps the old values.
    return {.id = id,
            .title = title,
            .speaker = speaker,
            .durationMs = durationMs,
            .warnYellowMs = warnYellowMs,
            .warnRedMs = warnRedMs,
            .notes = notes,
            .kind = kind,
            .endTimeMs = endTimeMs,
            .endAction = endAction,
            .endText = endText,
            .fixedStartMs = fixedStartMs};
}

namespace {

// A key holding one of the names a reader accepts, or null/missing.
template <typename Value>
std::optional<Value> optionalNamed(const Json &object, std::string_view key,
                                   std::optional<Value> (*fromName)(std::string_view), const char *expected) {
    const std::optional<std::string> text = optionalString(object, key);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<Value> value = fromName(*text);
    // An unknown name is an error rather than a missing value; otherwise a misspelt kind would
    // quietly turn into a countdown.
    if (!value) {
        throw JsonFormatError("clé \"" + std::string(key) + "\": " + expected + " attendu");
    }
    return value;
}

std::optional<std::int64_t> optionalClockTime(const Json &object, std::string_view key) {
    // Value is spelled out because it cannot be deduced from a lambda; the lambda captures
    // nothing, so it converts to the function pointer that optionalNamed expects.
    return optionalNamed<std::int64_t>(
        object, key, [](std::string_view text) { return parseClockTime(text); }, "heure HH:MM ou HH:MM:SS");
}

} // namespace

Chronel Chronel::fromJson(const Json &object) {
    requireObject(object, "timer");
    // Read in the order of the form, so a fault is named as it always was.
    std::string id = requireString(object, "id");
    std::string title = requireString(object, "title");
    // Has to be known before the duration is read, since it decides whether duration_ms may be
    // absent.
    const TimerKind kind =
        optionalNamed<TimerKind>(object, "kind", &kindFromName, "countdown, until, countup, clock ou none")
            .value_or(TimerKind::countdown);
    // Only a countdown cannot do without a duration.
    const std::int64_t duration = kind == TimerKind::countdown
                                      ? requireInteger(object, "duration_ms")
                                      : optionalInteger(object, "duration_ms").value_or(0);
    // Braced initialisers are evaluated in the order written, so with several faulty keys the
    // first one in this list is the one reported. The id was required above, so create generates
    // none here.
    return create({.id = std::move(id),
                   .title = std::move(title),
                   .speaker = optionalString(object, "speaker").value_or(""),
                   .durationMs = duration,
                   .warnYellowMs = optionalInteger(object, "warn_yellow_ms"),
                   .warnRedMs = optionalInteger(object, "warn_red_ms"),
                   .notes = optionalString(object, "notes").value_or(""),
                   .kind = kind,
                   .endTimeMs = optionalClockTime(object, "end_time"),
                   .endAction = optionalNamed<EndAction>(object, "end_action", &endActionFromName,
                                                         "stop, overtime, select_next, start_next ou hide"),
                   .endText = optionalString(object, "end_text").value_or(""),
                   .fixedStartMs = optionalClockTime(object, "fixed_start")});
}

Json Chronel::toJson() const {
    Json object = Json::object();
    object["id"] = id;
    object["title"] = title;
    object["speaker"] = speaker;
    object["duration_ms"] = durationMs;
    object["warn_yellow_ms"] = warnYellowMs;
    object["warn_red_ms"] = warnRedMs;
    object["notes"] = notes;
    // Leaving the key out loses nothing, because fromJson reads a missing kind as a countdown.
    if (kind != TimerKind::countdown) {
        object["kind"] = std::string(kindName(kind));
    }
    if (endTimeMs) {
        object["end_time"] = formatClockTime(*endTimeMs);
    }
    // An absent key keeps "use the show's default" distinct from an action chosen explicitly, even
    // if both currently have the same effect.
    if (endAction) {
        object["end_action"] = std::string(endActionName(*endAction));
    }
    // Empty and missing are the same here: fromJson turns a missing end_text back into an empty
    // string.
    if (!endText.empty()) {
        object["end_text"] = endText;
    }
    if (fixedStartMs) {
        object["fixed_start"] = formatClockTime(*fixedStartMs);
    }
    return object;
}

// Compares field by field, so a field added to Chronel must be added here too, or a change to it
// alone would pass as no change. The same goes for create, fields, fromJson and toJson, which
// would drop it.
bool sameTimer(const Chronel &a, const Chronel &b) {
    return a.id == b.id && a.title == b.title && a.speaker == b.speaker && a.durationMs == b.durationMs &&
           a.warnYellowMs == b.warnYellowMs && a.warnRedMs == b.warnRedMs && a.notes == b.notes &&
           a.kind == b.kind && a.endTimeMs == b.endTimeMs && a.endAction == b.endAction &&
           a.endText == b.endText && a.fixedStartMs == b.fixedStartMs;
}

} // namespace chronel::models
