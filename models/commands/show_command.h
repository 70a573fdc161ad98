#pragma once

#include "models/speaker_message.h"

#include <cstdint>
#include <optional>
#include <string>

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
    Quit, // window actions with a key: they never reach the engine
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

// Which fields a command uses:
// - Select, Play: timerId or index (1-based), exactly one of them.
// - AddTime, SubtractTime: ms, from 1 to maxRemoteMs.
// - Message: text (non-empty) and color; ToggleMessage the same when it shows.
// - Flash: text and color when given; an empty text flashes the message already in the show.
// - Blackout, AutoAdvance: value; none toggles.
// - Preset: index, the preset's number from 1.
struct ShowCommand {
    ShowCommandKind kind{};
    std::optional<std::string> timerId{};
    std::optional<std::int64_t> index{};
    std::int64_t ms = 0;
    std::string text{};
    MessageColor color{MessageColor::green};
    std::optional<bool> value{};
};

// What giving a command came to. A command whose rule does not hold in the state (start on a
// running timer, say) changes nothing and is still applied, as a disabled button would be.
// UnknownTimer: a select or play named no timer of the running order, or a preset no preset of the
// show; nothing changed.
enum class CommandOutcome { Applied, UnknownTimer };

} // namespace chronel::models
