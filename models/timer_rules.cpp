#include "models/timer_rules.h"

#include "models/warning_thresholds.h"

#include <algorithm>

namespace chronel::models {

std::variant<Chronel, FieldFault> makeTimer(const Chronel::Fields &fields) {
    if (fields.title.empty()) {
        return FieldFault{"title", "Le titre est requis"};
    }
    Chronel::Fields chosen = fields;
    switch (fields.kind) {
    case TimerKind::countdown:
        if (fields.durationMs <= 0) {
            return FieldFault{"duration_ms", "La durée doit être supérieure à 0"};
        }
        break;
    case TimerKind::until:
        if (!fields.endTimeMs) {
            return FieldFault{"end_time", "L'heure de fin est requise (HH:MM ou HH:MM:SS)"};
        }
        [[fallthrough]];
    case TimerKind::countup:
        if (fields.durationMs < 0) {
            return FieldFault{"duration_ms", "La durée ne peut pas être négative"};
        }
        break;
    case TimerKind::clock:
    case TimerKind::none:
        // No digits to colour: a duration and warnings would only mislead the plan.
        chosen.warnYellowMs = 0;
        chosen.warnRedMs = 0;
        return Chronel::create(std::move(chosen));
    }
    if (fields.kind != TimerKind::until) {
        chosen.endTimeMs.reset();
    }
    if (fields.durationMs == 0) {
        // An until timer planned for no particular length, a chronometer without a target: the
        // warnings count from the end and are taken as typed.
        const std::int64_t yellow = fields.warnYellowMs.value_or(0);
        const std::int64_t red = fields.warnRedMs.value_or(0);
        if (yellow < 0 || red < 0) {
            return FieldFault{yellow < 0 ? "warn_yellow_ms" : "warn_red_ms",
                              "Un avertissement ne peut pas être négatif"};
        }
        if (red > yellow && fields.warnYellowMs) {
            return FieldFault{"warn_red_ms", "L'avertissement rouge doit être inférieur ou égal à l'orange"};
        }
        chosen.warnYellowMs = std::max(yellow, red);
        chosen.warnRedMs = red;
        return Chronel::create(std::move(chosen));
    }
    const WarningsChoice choice =
        chooseWarnings(fields.durationMs, {.yellowMs = fields.warnYellowMs, .redMs = fields.warnRedMs});
    if (!choice.warnings) {
        // chooseWarnings refuses an orange past the duration first; any other refusal is the red's.
        const bool orange = fields.warnYellowMs && *fields.warnYellowMs > fields.durationMs;
        return FieldFault{orange ? "warn_yellow_ms" : "warn_red_ms", choice.refusal};
    }
    chosen.warnYellowMs = choice.warnings->yellowMs;
    chosen.warnRedMs = choice.warnings->redMs;
    return Chronel::create(std::move(chosen));
}

std::optional<FieldFault> checkTimer(const Chronel &timer) {
    const std::variant<Chronel, FieldFault> made = makeTimer(timer.fields());
    if (const auto *fault = std::get_if<FieldFault>(&made)) {
        return *fault;
    }
    return std::nullopt;
}

} // namespace chronel::models
