#pragma once

#include "models/json_read.h"
#include "models/commands/show_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace chronel::models {

// The commands a remote controller (HTTP, WebSocket, OSC) may give are the table's remote rows
// (models/commands/command_table.h); a remote command is a show command like any other.
using RemoteCommandKind = ShowCommandKind;
using RemoteCommand = ShowCommand;
using RemoteCommandOutcome = CommandOutcome;

// Why a command was refused: the argument at fault ("command" for the name itself, "arguments"
// for arguments that are not an object) and a sentence for API clients that starts with it, e.g.
// "ms: expected an integer between 1 and 86400000".
struct RemoteCommandError {
    std::string field{};
    std::string message{};
};

// Bounds of the arguments.
inline constexpr std::int64_t maxRemoteMs = 24LL * 60 * 60 * 1000;
inline constexpr std::int64_t maxRemoteIndex = 100'000;
inline constexpr std::size_t maxRemoteTextChars = 500;
inline constexpr std::size_t maxRemoteIdBytes = 256;

// Reads a command from its name and its arguments.
// - Names are those of the table's remote rows; anything else is refused ("command").
// - arguments is null or an object; a command without arguments also takes an empty object.
// - Arguments:
//     select        {"id": "<timer id>"} or {"index": 1}
//     addtime       {"ms": 60000}        (also subtracttime)
//     message       {"text": "...", "color": "green" | "orange" | "red"}   color defaults to green
//     flash         optional {"text": ..., "color": ...} as for message
//     preset        {"index": 1}         the show's message preset of that number, 1 to 9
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
