#pragma once

#include "models/automation/automation_rules.h"
#include "models/chronel.h"
#include "models/sound/show_sounds.h"
#include "models/speaker_message.h"
#include "models/timecode_settings.h"
#include "models/viewer_customization.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronel::models {

// Every command of the show, whichever surface gives it: the remote ones (HTTP, WebSocket, OSC)
// first, in the order their names are listed to API clients, then the window's own.
enum class ShowCommandKind {
    Start,
    Pause,
    Toggle,
    Reset,
    Next,
    Previous,
    Select,
    AddTime,
    SubtractTime,
    Message,
    HideMessage,
    Flash,
    Blackout,
    AutoAdvance,
    Go,     // the next timer, started: the stage manager's cue
    Preset, // the show's message preset of a number
    // The window's own.
    Play,          // a row's play button: select and start in one change
    ToggleMessage, // hide the message shown, or show the one given
    Undo,
    Redo,
    // Edits of the show, for the window and the API alike.
    AddTimer,
    UpdateTimer,
    DeleteTimer,
    MoveTimer,
    ClearTimers,
    ImportTimers,
    Settings,
    Look,
    Automations, // the rules and the state feed, replaced whole
    Timecode,    // the timecode listeners' settings
    Quit,        // window actions with a key: they never reach the engine
    Help,
    // Keys 1 to 9: the show's message preset of that number, shown on the displays.
    Preset1,
    Preset2,
    Preset3,
    Preset4,
    Preset5,
    Preset6,
    Preset7,
    Preset8,
    Preset9,
};

// What a sender must be allowed to do to give a command. access: let other browsers in (pairing
// codes) and close their sessions.
enum class CommandRight { read, editTimers, messages, transport, settings, access };

// The show settings a Settings command changes; what is not given stays as it is.
struct ShowSettingsChanges {
    std::optional<bool> autoAdvance{};
    std::optional<bool> blackout{};
    std::optional<bool> overtime{};
    std::optional<bool> onTheClock{};
    std::optional<bool> fullBlackout{};
    // Given: the planned start becomes its value, in minutes after local midnight (none clears it).
    std::optional<std::optional<int>> plannedStartMinutes{};
    std::optional<ShowSounds> sounds{};
};

// Which fields a command uses:
// - Select, Play: timerId or index (1-based), exactly one of them.
// - AddTime, SubtractTime: ms, from 1 to maxRemoteMs.
// - Message: text (non-empty) and color; ToggleMessage the same when it shows.
// - Flash: text and color when given; an empty text flashes the message already in the show.
// - Blackout, AutoAdvance: value; none toggles.
// - Preset: index, the preset's number from 1.
// - AddTimer: timer, and index for its position (1-based; none: at the end).
// - UpdateTimer: timer, found by its id. DeleteTimer: timerId. MoveTimer: timerId and index, the
//   position it takes (1-based).
// - ImportTimers: timers, appended as one step to undo; text names the format ("CSV", "JSON").
// - Settings: settings. Look: look. Automations: automations, checked by readAutomations.
// - Timecode: timecode, the listeners' settings as they become.
// - basedOn: the show revision the sender's edit starts from; an item changed after it is not
//   overwritten (none: no check).
struct ShowCommand {
    ShowCommandKind kind{};
    std::optional<std::string> timerId{};
    std::optional<std::int64_t> index{};
    std::int64_t ms = 0;
    std::string text{};
    MessageColor color{MessageColor::green};
    std::optional<bool> value{};
    std::optional<Chronel> timer{};
    std::vector<Chronel> timers{};
    ShowSettingsChanges settings{};
    std::optional<ViewerCustomization> look{};
    std::optional<Automations> automations{};
    std::optional<TimeCodeSettings> timecode{};
    std::optional<std::uint64_t> basedOn{};
};

// What giving a command came to. A command whose rule does not hold in the state (start on a
// running timer, say) changes nothing and is still applied, as a disabled button would be.
// UnknownTimer: a command named no timer of the running order, or a preset no preset of the show;
// Invalid: a value is refused by the rules of its field; Conflict: the item changed after the
// revision the edit is based on. In all three nothing changed.
enum class CommandOutcome { Applied, UnknownTimer, Invalid, Conflict };

} // namespace chronel::models
