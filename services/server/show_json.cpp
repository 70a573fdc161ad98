/*
 * Turns one RoomState into the JSON objects the show API answers with. Timers, settings and look
 * each get their own form, stamped with the revision kept for that item. showJson starts from the
 * state's plain form and lays these forms over it, so all its sections describe the same state.
 */
#include "services/server/show_json.h"

#include "models/schedule/schedule_projection.h"

namespace chronel::services {

// The index is not checked, so it must lie inside the list. It counts from 0 while "position"
// counts from 1: index 0 gives position 1.
models::Json timerJson(const models::RoomState &state, std::size_t index) {
    const models::Chronel &timer = (*state.timers)[index];
    models::Json object = timer.toJson();
    object["position"] = index + 1;
    object["revision"] = state.revisions.timer(timer.id);
    return object;
}

models::Json timerListJson(const models::RoomState &state) {
    models::Json timers = models::Json::array();
    for (std::size_t i = 0; i < state.timers->size(); ++i) {
        timers.push_back(timerJson(state, i));
    }
    return {{"revision", state.revisions.show}, {"timers", std::move(timers)}};
}

models::Json settingsJson(const models::RoomState &state) {
    return {{"auto_advance", state.autoAdvance},
            {"overtime", state.overtime},
            {"on_the_clock", state.onTheClock},
            {"full_blackout", state.fullBlackout},
            {"planned_start", state.plannedStartMinutes
                                  ? models::Json(models::formatTimeOfDay(*state.plannedStartMinutes))
                                  : models::Json(nullptr)},
            {"blackout", state.blackout},
            {"sounds", state.sounds.toJson()},
            {"revision", state.revisions.settings}};
}

models::Json lookJson(const models::RoomState &state) {
    models::Json object = state.customization.toJson();
    object["revision"] = state.revisions.look;
    return object;
}

models::Json showJson(const models::RoomState &state, std::int64_t utcOffsetMs) {
    models::Json object = state.toJson();
    object["revision"] = state.revisions.show;
    // Replaces the plain array, whose timers have no "position" or "revision".
    object["timers"] = timerListJson(state)["timers"];
    object["settings"] = settingsJson(state);
    object["look"] = lookJson(state);
    // Reckoned at the state's own utcNow, so the figures match the rest of the answer however late
    // it is built.
    object["schedule"] = models::scheduleFiguresJson(state, state.utcNow, utcOffsetMs);
    return object;
}

} // namespace chronel::services
