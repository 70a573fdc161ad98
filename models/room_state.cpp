/*
 * Builds each new state of the show from an old one and answers questions about it. copyWith
 * merges a set of changes into a copy, currentTimer and indexOf look timers up by scanning the
 * list, endActionOf and countsOvertime combine a timer's own choice with the show's defaults, and
 * toJson writes the form that is sent out. The running order and the automations are held by
 * shared pointers, so a copy that leaves them alone points at the same objects.
 */
#include "models/room_state.h"

#include "models/schedule/schedule_projection.h"

#include <utility>

namespace chronel::models {

// No new list is made for an empty vector, so two empty running orders have the same pointer and
// compare as unchanged.
TimerList makeTimerList(std::vector<Chronel> timers) {
    if (timers.empty()) {
        return emptyTimerList();
    }
    return std::make_shared<const std::vector<Chronel>>(std::move(timers));
}

// The static is built on the first call, so RoomState's default member initialiser can use it at
// any moment, even during static initialisation.
const TimerList &emptyTimerList() {
    static const TimerList empty = std::make_shared<const std::vector<Chronel>>();
    return empty;
}

const std::shared_ptr<const Automations> &emptyAutomations() {
    static const std::shared_ptr<const Automations> empty = std::make_shared<const Automations>();
    return empty;
}

RoomState RoomState::copyWith(Changes changes) const {
    // A member of RoomState left out of this list would silently fall back to its default, so a
    // new member must be added here too. The timers have three cases: absent keeps the current
    // list, a null pointer gives the shared empty list, and any other pointer is taken over.
    return {.version = 1,
            .utcNow = changes.utcNow.value_or(utcNow),
            .timers = !changes.timers   ? timers
                      : *changes.timers ? std::move(*changes.timers)
                                        : emptyTimerList(),
            .currentId = changes.currentId ? std::move(changes.currentId) : currentId,
            .transport = changes.transport.value_or(transport),
            .message = changes.message ? std::move(*changes.message) : message,
            .autoAdvance = changes.autoAdvance.value_or(autoAdvance),
            .blackout = changes.blackout.value_or(blackout),
            .overtime = changes.overtime.value_or(overtime),
            .plannedStartMinutes = plannedStartMinutes,
            .onTheClock = onTheClock,
            .fullBlackout = fullBlackout,
            .messagePresets = messagePresets,
            .customization = changes.customization ? std::move(*changes.customization) : customization,
            .timecode = changes.timecode ? std::move(changes.timecode) : timecode,
            .automations = automations,
            .sounds = sounds,
            .revisions = revisions};
}

RoomState RoomState::initial(std::int64_t nowMs) {
    return {.utcNow = nowMs};
}

const Chronel *RoomState::currentTimer() const {
    if (!currentId) {
        return nullptr;
    }
    // An id that no timer has gives -1, so a current id left behind by a removed timer reads as no
    // current timer.
    const int index = indexOf(*currentId);
    return index < 0 ? nullptr : &(*timers)[static_cast<std::size_t>(index)];
}

int RoomState::indexOf(const std::string &id) const {
    const std::vector<Chronel> &list = *timers;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<EndAction> RoomState::endActionOf(const Chronel &timer) const {
    if (timer.endAction) {
        return timer.endAction;
    }
    // Tested before overtime: with both settings on, a timer without its own choice starts the
    // next one.
    if (autoAdvance) {
        return EndAction::startNext;
    }
    if (overtime) {
        return EndAction::overtime;
    }
    return std::nullopt;
}

bool RoomState::countsOvertime() const {
    const Chronel *current = currentTimer();
    if (current == nullptr) {
        // The same precedence as in endActionOf: automatic advance wins over overtime.
        return overtime && !autoAdvance;
    }
    if (current->kind == TimerKind::countup && current->durationMs <= 0) {
        return true;
    }
    // Both are needed: an overtime action has no effect on a timer that does not reach zero.
    return kindReachesZero(current->kind, current->durationMs) &&
           endActionOf(*current) == EndAction::overtime;
}

// Message presets, automations, sounds and revisions are left out of this form. The current id and
// the timecode are written as null when absent, so their keys are there in every case.
Json RoomState::toJson() const {
    Json timerArray = Json::array();
    for (const Chronel &timer : *timers) {
        timerArray.push_back(timer.toJson());
    }
    Json object = Json::object();
    object["version"] = version;
    object["utc_now"] = utcNow;
    object["timers"] = std::move(timerArray);
    object["current_id"] = currentId ? Json(*currentId) : Json(nullptr);
    object["transport"] = transport.toJson();
    object["message"] = message.toJson();
    object["auto_advance"] = autoAdvance;
    object["blackout"] = blackout;
    if (overtime) {
        object["overtime"] = true;
    }
    if (onTheClock) {
        object["on_the_clock"] = true;
    }
    if (fullBlackout) {
        object["full_blackout"] = true;
    }
    if (plannedStartMinutes) {
        object["planned_start"] = formatTimeOfDay(*plannedStartMinutes);
    }
    object["customization"] = customization.toJson();
    object["timecode"] = timecode ? timecode->toJson() : Json(nullptr);
    return object;
}

} // namespace chronel::models
