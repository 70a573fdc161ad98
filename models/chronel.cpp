#include "models/chronel.h"

#include "models/rounding.h"
#include "models/uuid.h"
#include "models/warning_thresholds.h"

#include <utility>

namespace chronel::models {

std::int64_t defaultWarnYellowMs(std::int64_t durationMs) {
    return divideRounded(durationMs, 5);
}

std::int64_t defaultWarnRedMs(std::int64_t durationMs) {
    return divideRounded(durationMs, 20);
}

Chronel Chronel::create(Fields fields) {
    const std::int64_t duration = fields.durationMs;
    return {.id = fields.id ? std::move(*fields.id) : generateUuidV4(),
            .title = std::move(fields.title),
            .speaker = std::move(fields.speaker),
            .durationMs = duration,
            .warnYellowMs = fields.warnYellowMs.value_or(automaticWarnYellowMs(duration, fields.warnRedMs)),
            .warnRedMs = fields.warnRedMs.value_or(automaticWarnRedMs(duration, fields.warnYellowMs)),
            .notes = std::move(fields.notes)};
}

Chronel Chronel::fromJson(const Json &object) {
    requireObject(object, "timer");
    return create({.id = requireString(object, "id"),
                   .title = requireString(object, "title"),
                   .speaker = optionalString(object, "speaker").value_or(""),
                   .durationMs = requireInteger(object, "duration_ms"),
                   .warnYellowMs = optionalInteger(object, "warn_yellow_ms"),
                   .warnRedMs = optionalInteger(object, "warn_red_ms"),
                   .notes = optionalString(object, "notes").value_or("")});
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
    return object;
}

bool sameTimer(const Chronel &a, const Chronel &b) {
    return a.id == b.id && a.title == b.title && a.speaker == b.speaker && a.durationMs == b.durationMs &&
           a.warnYellowMs == b.warnYellowMs && a.warnRedMs == b.warnRedMs && a.notes == b.notes;
}

} // namespace chronel::models
