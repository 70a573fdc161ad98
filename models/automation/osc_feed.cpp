/*
 * Turns a room state at one instant into a list of OSC messages, each an address with its typed
 * value. The phase and the message text come from showMomentOf, the times straight from the
 * transport, and both use the same nowMs so that one list describes a single instant.
 */
#include "models/automation/osc_feed.h"

#include "models/automation/show_events.h"
#include "models/display/time_text.h"

#include <array>

namespace chronel::models {

namespace {

// Indexed by the numeric value of TimerBand, so the names must follow that enum's order; a band
// added there without a name here would make bandNames.at throw.
constexpr std::array<std::string_view, 5> bandNames = {"normal", "warning", "danger", "zero", "overtime"};

} // namespace

std::vector<FeedMessage> oscFeedMessages(const RoomState &state, std::int64_t nowMs) {
    const Chronel *current = state.currentTimer();
    const ShowMoment moment = showMomentOf(state, nowMs);
    const std::int64_t remainingMs = state.transport.liveRemainingMs(nowMs);
    // Any overtime above 0 switches remaining_text to the overtime form, so at 400 ms past zero
    // the text has already changed while the overtime value, in whole seconds, is still 0.
    const std::int64_t overtimeMs = state.countsOvertime() ? state.transport.liveOvertimeMs(nowMs) : 0;
    const auto flag = [](bool on) { return OscValue(std::int64_t{on ? 1 : 0}); };
    const auto text = [](std::string value) { return OscValue(std::move(value)); };
    const std::string prefix = "/chronel/state/";
    return {
        {prefix + "remaining", std::int64_t{remainingMs / 1000}},
        {prefix + "remaining_text",
         text(overtimeMs > 0 ? formatOvertime(overtimeMs) : formatCountdown(remainingMs))},
        {prefix + "overtime", std::int64_t{overtimeMs / 1000}},
        {prefix + "title", text(current == nullptr ? std::string() : current->title)},
        {prefix + "speaker", text(current == nullptr ? std::string() : current->speaker)},
        {prefix + "timer_id", text(current == nullptr ? std::string() : current->id)},
        {prefix + "position", std::int64_t{current == nullptr ? 0 : state.indexOf(current->id) + 1}},
        {prefix + "count", static_cast<std::int64_t>(state.timers->size())},
        {prefix + "running", flag(state.transport.running)},
        {prefix + "phase",
         text(current == nullptr ? "none"
                                 : std::string(bandNames.at(static_cast<std::size_t>(moment.band))))},
        {prefix + "message", text(moment.messageText)},
        {prefix + "blackout", flag(state.blackout)},
    };
}

} // namespace chronel::models
