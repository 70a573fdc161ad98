#pragma once

#include "models/automation/automation_rules.h"
#include "models/chronel.h"
#include "models/json_read.h"
#include "models/message_presets.h"
#include "models/show_revisions.h"
#include "models/sound/show_sounds.h"
#include "models/speaker_message.h"
#include "models/timecode_signal.h"
#include "models/transport_state.h"
#include "models/viewer_customization.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chronel::models {

// The running order, shared by every state that does not change it: a new list is built only by the
// operations that edit it, so observers can tell whether it changed by comparing the pointers.
// Never null; an empty running order is a shared empty list.
using TimerList = std::shared_ptr<const std::vector<Chronel>>;

[[nodiscard]] TimerList makeTimerList(std::vector<Chronel> timers);
// The one empty list, shared by every state without timers.
[[nodiscard]] const TimerList &emptyTimerList();

// The one empty set of automations, shared by every state without rules.
[[nodiscard]] const std::shared_ptr<const Automations> &emptyAutomations();

// The whole show. Held as std::shared_ptr<const RoomState>; every change builds a new one.
struct RoomState {
    int version{1};
    std::int64_t utcNow{};
    TimerList timers{emptyTimerList()};
    std::optional<std::string> currentId{};
    TransportState transport{};
    SpeakerMessage message{};
    bool autoAdvance{};
    bool blackout{};
    // A timer at zero counts on past it ("+MM:SS") instead of standing at 00:00, unless automatic
    // advance is on: then the next timer starts instead.
    bool overtime{};
    // The planned start of the show, in minutes after local midnight; none without a plan. Like the
    // other optional members, copyWith keeps it: a change builds the record.
    std::optional<int> plannedStartMinutes{};
    // "À l'heure": timers start by themselves at their fixed start, and, with a planned start of the
    // show, the others at their planned start. Like the other settings copyWith keeps it.
    bool onTheClock{};
    // "Noir complet": a blackout leaves the displays all black, with no background, logo, clock,
    // timecode or connection badge. Kept by copyWith.
    bool fullBlackout{};
    // The show's ready messages, usable (see usableMessagePresets); copyWith keeps them too.
    std::vector<MessagePreset> messagePresets{};
    ViewerCustomization customization{};
    std::optional<TimeCodeSignal> timecode{};
    // The rules that cue the venue and the OSC state feed's receivers; never null. Saved with the
    // show settings, kept by copyWith and left out of every display's form.
    std::shared_ptr<const Automations> automations{emptyAutomations()};
    // The window's chimes; saved with the show settings, kept by copyWith.
    ShowSounds sounds{};
    // Stamped by the engine as it puts each state in place; copyWith keeps them.
    ShowRevisions revisions{};

    // Absent arguments keep the current value, so copyWith never clears currentId or timecode.
    struct Changes {
        std::optional<bool> autoAdvance{};
        std::optional<bool> blackout{};
        std::optional<bool> overtime{};
        std::optional<std::string> currentId{};
        std::optional<ViewerCustomization> customization{};
        std::optional<SpeakerMessage> message{};
        std::optional<TimeCodeSignal> timecode{};
        std::optional<TimerList> timers{}; // a null list counts as empty
        std::optional<TransportState> transport{};
        std::optional<std::int64_t> utcNow{};
    };
    [[nodiscard]] RoomState copyWith(Changes changes) const;

    [[nodiscard]] static RoomState initial(std::int64_t nowMs);

    // The first timer whose id is currentId; null when there is none. Valid while this state lives.
    [[nodiscard]] const Chronel *currentTimer() const;
    // Position of the first timer with this id, or -1.
    [[nodiscard]] int indexOf(const std::string &id) const;

    // What a timer does when it reaches zero: its own choice, else the show's default (automatic
    // advance starts the next timer, "Dépassement" counts on); none: it stands at 00:00, running.
    [[nodiscard]] std::optional<EndAction> endActionOf(const Chronel &timer) const;
    // Whether the current timer counts time past zero now: its end action says so, or it is a
    // chronometer without a target, which counts nothing but that. Without a current timer, the
    // show's default.
    [[nodiscard]] bool countsOvertime() const;

    // "overtime", "on_the_clock" and "full_blackout" are written only when on and "planned_start" ("HH:MM")
    // only when set, so the form stays as it was without them.
    [[nodiscard]] Json toJson() const;
};

using RoomStatePtr = std::shared_ptr<const RoomState>;

} // namespace chronel::models
