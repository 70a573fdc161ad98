#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace chronel::models {

// One row per show command: how every surface names it, its key and its line on the F1 sheet, and
// the rule that says whether it can run in a state. A new surface reads its names here and hands
// its commands to the dispatcher (providers/show_command_dispatcher.h).
struct ShowCommandRow {
    ShowCommandKind kind{};
    // The name on every transport ("start", "addtime", ...); the window's own commands go by
    // theirs too, but no transport takes them.
    std::string_view name{};
    bool remote{};
    // The key as Qt reads a sequence ("Space", "Ctrl+Z"), as the F1 sheet shows it, and the
    // objectName of its Shortcut; empty without a key.
    std::string_view key{};
    std::string_view keyText{};
    std::string_view shortcutName{};
    // The F1 sheet's line for the key, in French.
    std::string_view label{};
    CommandRight right{CommandRight::transport};
    bool (*available)(const RoomState &state) = nullptr;
};

// Every row, in ShowCommandKind's order.
[[nodiscard]] std::span<const ShowCommandRow> commandTable();
[[nodiscard]] const ShowCommandRow &commandRow(ShowCommandKind kind);
// The command's name on every transport ("start", "addtime", ...).
[[nodiscard]] std::string_view commandName(ShowCommandKind kind);
// A remote command by its name; none for an unknown name or one only the window gives.
[[nodiscard]] std::optional<ShowCommandKind> remoteCommandKind(std::string_view name);
// The remote names, comma-separated, for an API client that gave an unknown one.
[[nodiscard]] std::string remoteCommandNames();
// The timer GO starts: the one after the current timer, the first when none is current; none on
// the last timer or in an empty show. Valid while the state lives.
[[nodiscard]] const Chronel *goTarget(const RoomState &state);
// Whether the command can run in the state: a command that cannot changes nothing.
[[nodiscard]] bool isAvailable(ShowCommandKind kind, const RoomState &state);
// The preset a Preset1 to Preset9 command shows, from 1; none for any other command.
[[nodiscard]] std::optional<int> presetNumber(ShowCommandKind kind);
// Why an UnknownTimer outcome was refused, as the transports word it ("index: no timer at this
// position", "index: no preset at this position").
[[nodiscard]] std::string unknownTimerReason(const ShowCommand &command);

} // namespace chronel::models
