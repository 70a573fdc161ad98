#pragma once

#include "models/json_read.h"
#include "models/speaker_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace chronel::models {

// The commands a remote controller (HTTP, WebSocket, OSC) may give, one record for every transport.
enum class RemoteCommandKind {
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
    AutoAdvance
};

// Which fields a command uses:
// - Select: timerId or index (1-based), exactly one of them.
// - AddTime, SubtractTime: ms, from 1 to maxRemoteMs.
// - Message: text (non-empty) and color.
// - Flash: text and color when given; an empty text flashes the message already in the show.
// - Blackout, AutoAdvance: value; none toggles.
struct RemoteCommand {
    RemoteCommandKind kind{};
    std::optional<std::string> timerId{};
    std::optional<std::int64_t> index{};
    std::int64_t ms = 0;
    std::string text{};
    MessageColor color{MessageColor::green};
    std::optional<bool> value{};
};

// Why a command was refused: the argument at fault ("command" for the name itself, "arguments"
// for arguments that are not an object) and a sentence for API clients that starts with it, e.g.
// "ms: expected an integer between 1 and 86400000".
struct RemoteCommandError {
    std::string field{};
    std::string message{};
};

// What applying a valid command came to. UnknownTimer: a select named no timer of the running
// order; nothing changed.
enum class RemoteCommandOutcome { Applied, UnknownTimer };

// Bounds of the arguments.
inline constexpr std::int64_t maxRemoteMs = 24LL * 60 * 60 * 1000;
inline constexpr std::int64_t maxRemoteIndex = 100'000;
inline constexpr std::size_t maxRemoteTextChars = 500;
inline constexpr std::size_t maxRemoteIdBytes = 256;

// The command's name on every transport ("start", "addtime", ...).
[[nodiscard]] std::string_view remoteCommandName(RemoteCommandKind kind);

// Reads a command from its name and its arguments.
// - Names are the lowercase words of remoteCommandName; anything else is refused ("command").
// - arguments is null or an object; a command without arguments also takes an empty object.
// - Arguments:
//     select        {"id": "<timer id>"} or {"index": 1}
//     addtime       {"ms": 60000}        (also subtracttime)
//     message       {"text": "...", "color": "green" | "orange" | "red"}   color defaults to green
//     flash         optional {"text": ..., "color": ...} as for message
//     blackout      {"value": true | false | "toggle"}; 0 and 1 stand for false and true; a
//                   missing or null value toggles (also autoadvance)
//   Integers may be written as numbers with no fractional part (60000.0), as some senders only
//   have floating-point numbers.
// - Unknown keys are refused, naming the key, so a misspelt argument is never silently ignored.
// - Texts must be well-formed UTF-8; message texts hold at most maxRemoteTextChars characters.
// Never throws.
[[nodiscard]] std::variant<RemoteCommand, RemoteCommandError> parseRemoteCommand(std::string_view name,
                                                                                 const Json &arguments);

} // namespace chronel::models
