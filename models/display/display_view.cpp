/*
 * Builds the JSON view of a show that displays receive and works out which of its members must be
 * sent again. displayView turns a state into a full view; takeDisplayChanges compares it with the
 * held view, returns the members to send and writes them into the held view. The countdown and the
 * timecode are judged by what a display would extrapolate from the held values, not by plain
 * equality. The held view must therefore stay equal to what was last sent, and joiningView hands
 * that same view to a display that arrives late.
 */
#include "models/display/display_view.h"

#include "models/schedule/schedule_projection.h"
#include "models/time_arithmetic.h"
#include "models/timecode_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

namespace {

constexpr std::array<std::string_view, 5> countdownMembers = {"utc_now", "transport", "running",
                                                              "remaining_ms", "started_at"};

Json timerWithoutNotes(const Chronel &timer) {
    Json json = timer.toJson();
    json.erase("notes");
    return json;
}

// A member that is absent, null or not an integer gives the fallback, so a null "started_at" reads
// as 0 in the callers below.
std::int64_t integerOr(const Json &object, const char *key, std::int64_t fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}

bool booleanOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The overtime a view's transport had counted at its start instant.
std::int64_t overtimeOf(const Json &view) {
    const auto it = view.find("transport");
    return it != view.end() && it->is_object() ? integerOr(*it, "overtime_ms", 0) : 0;
}

// Whether a display counting from one or the other would show the same time at every instant.
bool sameCountdown(const Json &held, const Json &next) {
    const bool running = booleanOf(next, "running");
    if (running != booleanOf(held, "running")) {
        return false;
    }
    const std::int64_t heldRemaining = integerOr(held, "remaining_ms", 0);
    const std::int64_t nextRemaining = integerOr(next, "remaining_ms", 0);
    // A stopped timer has no end instant, so the time left and the overtime must match exactly. A
    // newer "utc_now" alone does not count as a difference.
    if (!running) {
        return heldRemaining == nextRemaining && overtimeOf(held) == overtimeOf(next);
    }
    // A running timer taken again later starts later with less left: the end stays put (a
    // millisecond either way is rounding).
    const std::int64_t heldEnd = integerOr(held, "started_at", 0) + heldRemaining - overtimeOf(held);
    const std::int64_t nextEnd = integerOr(next, "started_at", 0) + nextRemaining - overtimeOf(next);
    // Started at 10000 with 60000 left, the end is 70000; taken again at 15000 with 55000 left it
    // is still 70000, so nothing is sent. Adding 30000 moves the end to 100000 and the countdown
    // goes out.
    return std::llabs(heldEnd - nextEnd) <= 1;
}

// A missing rate gives 0, which makes timecodeAnchorDue fall back to plain comparison.
double framesPerSecondOf(const Json &timecode) {
    const auto it = timecode.find("fps");
    return it != timecode.end() && it->is_string() ? framesPerSecond(it->get_ref<const std::string &>()) : 0;
}

std::optional<double> labelFramesOf(const Json &timecode, double fps) {
    const auto it = timecode.find("tc");
    if (it == timecode.end() || !it->is_string()) {
        return std::nullopt;
    }
    return labelFrames(it->get_ref<const std::string &>(), fps);
}

} // namespace

Json displayView(const RoomState &state) {
    Json view = Json::object();
    view["version"] = state.version;
    view["utc_now"] = state.utcNow;
    view["current_id"] = state.currentId ? Json(*state.currentId) : Json(nullptr);
    view["transport"] = state.transport.toJson();
    view["message"] = state.message.toJson();
    view["auto_advance"] = state.autoAdvance;
    view["blackout"] = state.blackout;
    // Always present: a lean display learns of a member only when its value changes.
    view["overtime"] = state.overtime;
    view["on_the_clock"] = state.onTheClock;
    view["full_blackout"] = state.fullBlackout;
    // The running order's figures the stage manager's panel projects from, as separate members:
    // a change of the current timer then sends "after_ms" alone.
    const Json schedule = scheduleInputsJson(state);
    for (const char *key : {"planned_start", "total_ms", "after_ms"}) {
        view[key] = schedule.at(key);
    }
    view["customization"] = state.customization.toJson();
    view["timecode"] = state.timecode ? state.timecode->toJson() : Json(nullptr);
    view["running"] = state.transport.running;
    view["remaining_ms"] = state.transport.remainingMs;
    view["started_at"] = state.transport.startedAt ? Json(*state.transport.startedAt) : Json(nullptr);
    Json current = nullptr;
    Json next = nullptr;
    Json nextPlannedStart = nullptr;
    // Without a current timer, or with an id that names none, all three members stay null. They
    // are still present in the view, so a change back to null reaches the displays.
    if (state.currentId) {
        const auto &timers = *state.timers;
        for (std::size_t i = 0; i < timers.size(); ++i) {
            if (timers[i].id == *state.currentId) {
                current = timerWithoutNotes(timers[i]);
                if (i + 1 < timers.size()) {
                    next = timerWithoutNotes(timers[i + 1]);
                    // The planned start and every duration up to the current timer's end.
                    if (state.plannedStartMinutes) {
                        // Total minus what comes after the current timer is the time up to its
                        // end. With a plan of 1200 minutes (72000000 ms), a total of 3600000 and
                        // 1800000 after, the next timer starts at 73800000 ms, 20:30. The
                        // saturating helpers keep extreme durations from overflowing.
                        const std::int64_t start =
                            saturatingAdd(std::int64_t{*state.plannedStartMinutes} * 60'000,
                                          saturatingSub(schedule.at("total_ms").get<std::int64_t>(),
                                                        schedule.at("after_ms").get<std::int64_t>()));
                        nextPlannedStart = plannedStartTimeOfDay(start);
                    }
                }
                break;
            }
        }
    }
    view["current"] = std::move(current);
    view["next"] = std::move(next);
    view["next_planned_start"] = std::move(nextPlannedStart);
    return view;
}

Json joiningView(const Json &held, std::int64_t utcNow) {
    Json view = held;
    // The held view keeps the "utc_now" of the last countdown sent, which can be long past while a
    // timer simply runs on. "started_at" and "remaining_ms" stay as held, so the end instant is
    // unchanged.
    view["utc_now"] = utcNow;
    return view;
}

bool timecodeAnchorDue(const Json &held, const Json &next) {
    if (held.is_null() != next.is_null()) {
        return true;
    }
    if (next.is_null()) {
        return false;
    }
    if (!held.is_object() || !next.is_object()) {
        return held != next;
    }
    for (const char *key : {"type", "source", "fps", "drop", "stopped"}) {
        const auto a = held.find(key);
        const auto b = next.find(key);
        // A member present on one side alone counts as a change; absent from both, it does not.
        if ((a == held.end()) != (b == next.end()) || (a != held.end() && *a != *b)) {
            return true;
        }
    }
    const std::int64_t elapsed = integerOr(next, "timestamp", 0) - integerOr(held, "timestamp", 0);
    // A next value older than the held one cannot be extrapolated to, so it is sent at once.
    if (elapsed < 0 || elapsed >= 1000) {
        return true;
    }
    const double fps = framesPerSecondOf(next);
    const std::optional<double> from = labelFramesOf(held, fps);
    const std::optional<double> to = labelFramesOf(next, fps);
    // Without a usable rate and two readable labels there is nothing to extrapolate, so any
    // difference is sent.
    if (fps <= 0 || !from || !to) {
        return held != next;
    }
    // A stopped source does not advance, so even one frame of difference matters. Both sides share
    // the same "stopped" value here, since the loop above returned otherwise.
    if (booleanOf(next, "stopped")) {
        return *from != *to;
    }
    // At 25 fps, 400 ms make 10 frames: from frame 100 the display shows 110, so 111 is close
    // enough and 112 is sent.
    const double expected = *from + static_cast<double>(elapsed) * fps / 1000.0;
    return std::fabs(*to - expected) > 1.0;
}

Json takeDisplayChanges(Json &held, const Json &next) {
    Json changes = Json::object();
    // Nothing is held before the first view, so the whole of it is both kept and sent.
    if (!held.is_object()) {
        held = next;
        return next;
    }
    if (!sameCountdown(held, next)) {
        // The five members go out together, even those that did not change, because the end
        // instant is computed from several of them and must not mix two readings.
        for (const std::string_view key : countdownMembers) {
            const std::string name(key);
            changes[name] = next.value(name, Json(nullptr));
        }
    }
    for (const auto &[key, value] : next.items()) {
        // Countdown members are either in the changes already or left out on purpose; comparing
        // them here would send "utc_now" with each new view.
        if (changes.contains(key) ||
            std::find(countdownMembers.begin(), countdownMembers.end(), key) != countdownMembers.end()) {
            continue;
        }
        const auto it = held.find(key);
        const bool differs = it == held.end() || *it != value;
        if (key == "timecode" ? timecodeAnchorDue(it == held.end() ? Json(nullptr) : *it, value) : differs) {
            changes[key] = value;
        }
    }
    // Only what is sent enters the held view. Storing a skipped timecode or countdown would move
    // the reference at each call, so small drifts would never add up to a resend and the
    // one-second limit might never be reached.
    for (const auto &[key, value] : changes.items()) {
        held[key] = value;
    }
    return changes;
}

} // namespace chronel::models
