/*
 * Works out the orange and red warnings of a timer from its duration and from what the operator
 * typed. chooseWarnings refuses typed values that break red <= orange <= duration, then fills the
 * empty ones through the two automatic functions. typedWarnings goes the other way with the same
 * two functions, so a change to either one alters both directions.
 */
#include "models/warning_thresholds.h"

#include "models/chronel.h"
#include "models/display/time_text.h"

#include <algorithm>

namespace chronel::models {

std::int64_t automaticWarnYellowMs(std::int64_t durationMs, std::optional<std::int64_t> redMs) {
    const std::int64_t byDefault = defaultWarnYellowMs(durationMs);
    return redMs ? std::max(byDefault, *redMs) : byDefault;
}

std::int64_t automaticWarnRedMs(std::int64_t durationMs, std::optional<std::int64_t> yellowMs) {
    const std::int64_t byDefault = defaultWarnRedMs(durationMs);
    return yellowMs ? std::min(byDefault, *yellowMs) : byDefault;
}

WarningsChoice chooseWarnings(std::int64_t durationMs, const TypedWarnings &typed) {
    const auto shown = [](std::int64_t ms) { return formatDuration(ms); };
    if (typed.yellowMs && *typed.yellowMs > durationMs) {
        return {.refusal = "L'avertissement orange (" + shown(*typed.yellowMs) +
                           ") doit être inférieur ou égal à la durée (" + shown(durationMs) + ")"};
    }
    // An orange that reaches this point is within the duration, so a red under it is too. The last
    // refusal therefore only concerns a red typed alone.
    if (typed.yellowMs && typed.redMs && *typed.redMs > *typed.yellowMs) {
        return {.refusal = "L'avertissement rouge (" + shown(*typed.redMs) +
                           ") doit être inférieur ou égal à l'orange (" + shown(*typed.yellowMs) + ")"};
    }
    if (typed.redMs && *typed.redMs > durationMs) {
        return {.refusal = "L'avertissement rouge (" + shown(*typed.redMs) +
                           ") doit être inférieur ou égal à la durée (" + shown(durationMs) + ")"};
    }
    // For 600000 ms the defaults are 120000 and 30000. A red typed alone at 180000 lifts the
    // orange to 180000; an orange typed alone at 20000 brings the red down to 20000.
    return {.warnings =
                Warnings{.yellowMs = typed.yellowMs.value_or(automaticWarnYellowMs(durationMs, typed.redMs)),
                         .redMs = typed.redMs.value_or(automaticWarnRedMs(durationMs, typed.yellowMs))}};
}

TypedWarnings typedWarnings(std::int64_t durationMs, std::int64_t yellowMs, std::int64_t redMs) {
    // The red is automatic when it is what the stored orange leaves it; the orange then follows
    // from the red as typed.
    const std::optional<std::int64_t> red =
        redMs == automaticWarnRedMs(durationMs, yellowMs) ? std::nullopt : std::optional(redMs);
    // With 600000 ms and both warnings stored at 180000, the red differs from its automatic 30000
    // and shows as typed, while the orange equals max(120000, 180000) and shows empty.
    const std::optional<std::int64_t> yellow =
        yellowMs == automaticWarnYellowMs(durationMs, red) ? std::nullopt : std::optional(yellowMs);
    return {.yellowMs = yellow, .redMs = red};
}

} // namespace chronel::models
