#include "models/timer_rules.h"

#include "models/warning_thresholds.h"

namespace chronel::models {

std::variant<Chronel, FieldFault> makeTimer(const Chronel::Fields &fields) {
    if (fields.title.empty()) {
        return FieldFault{"title", "Le titre est requis"};
    }
    if (fields.durationMs <= 0) {
        return FieldFault{"duration_ms", "La durée doit être supérieure à 0"};
    }
    const WarningsChoice choice =
        chooseWarnings(fields.durationMs, {.yellowMs = fields.warnYellowMs, .redMs = fields.warnRedMs});
    if (!choice.warnings) {
        // chooseWarnings refuses an orange past the duration first; any other refusal is the red's.
        const bool orange = fields.warnYellowMs && *fields.warnYellowMs > fields.durationMs;
        return FieldFault{orange ? "warn_yellow_ms" : "warn_red_ms", choice.refusal};
    }
    Chronel::Fields chosen = fields;
    chosen.warnYellowMs = choice.warnings->yellowMs;
    chosen.warnRedMs = choice.warnings->redMs;
    return Chronel::create(std::move(chosen));
}

std::optional<FieldFault> checkTimer(const Chronel &timer) {
    const std::variant<Chronel, FieldFault> made = makeTimer({.id = timer.id,
                                                              .title = timer.title,
                                                              .speaker = timer.speaker,
                                                              .durationMs = timer.durationMs,
                                                              .warnYellowMs = timer.warnYellowMs,
                                                              .warnRedMs = timer.warnRedMs,
                                                              .notes = timer.notes});
    if (const auto *fault = std::get_if<FieldFault>(&made)) {
        return *fault;
    }
    return std::nullopt;
}

} // namespace chronel::models
