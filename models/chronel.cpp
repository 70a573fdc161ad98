#include "models/chronel.h"

#include "models/uuid.h"

#include <utility>

namespace chronel::models {

namespace {

// value / divisor rounded to the nearest integer, halves away from zero, without overflow.
std::int64_t divideRounded(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    const std::int64_t remainder = value % divisor;
    const std::int64_t twiceRemainder = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twiceRemainder >= divisor) {
        return value < 0 ? quotient - 1 : quotient + 1;
    }
    return quotient;
}

} // namespace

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
            .warnYellowMs = fields.warnYellowMs.value_or(defaultWarnYellowMs(duration)),
            .warnRedMs = fields.warnRedMs.value_or(defaultWarnRedMs(duration)),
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

} // namespace chronel::models
