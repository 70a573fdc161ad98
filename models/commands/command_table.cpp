/*
 * Keeps one table with a row per show command: its name, shortcut, label, right and the rule that
 * says when it can be used. A kind's numeric value is its row's index, so lookup by kind is a
 * plain array access, and a compile-time check guards that order. Lookup by remote name scans the
 * same rows, which leaves a single place to declare a command. The rules only read the room state,
 * and goTarget both answers the rule for go and gives the timer itself.
 */
#include "models/commands/command_table.h"

#include <array>

namespace chronel::models {

namespace {

// A rule that accepts any state, used instead of a null pointer because isAvailable calls the
// row's rule without testing it.
bool always(const RoomState &) {
    return true;
}

bool hasCurrentTimer(const RoomState &state) {
    return state.currentTimer() != nullptr;
}

// Opposite of runningWithCurrentTimer once a timer is current, so start and pause are not
// available at the same time; without a current timer neither is.
bool stoppedWithCurrentTimer(const RoomState &state) {
    return hasCurrentTimer(state) && !state.transport.running;
}

bool runningWithCurrentTimer(const RoomState &state) {
    return hasCurrentTimer(state) && state.transport.running;
}

// Used by select and play, which need a list but, unlike toggle or reset, no current timer.
bool hasTimers(const RoomState &state) {
    return !state.timers->empty();
}

// False when the current timer is the last one, but true in a filled list without a current timer,
// because goTarget then gives the first.
bool hasTimerToGoTo(const RoomState &state) {
    return goTarget(state) != nullptr;
}

using K = ShowCommandKind;

// The argument must be a bare digit: it is used as a number in the rule, turned into text for the
// key and label, and pasted onto Preset to name the kind. Row 3, for example, is available once
// the state holds at least 3 presets.
#define CHRONEL_PRESET_ROW(n)                                                                                \
    {                                                                                                        \
        .kind = K::Preset##n, .name = "preset" #n, .key = #n, .keyText = #n,                                 \
        .shortcutName = "preset" #n "Shortcut", .label = "Afficher le message préréglé " #n,                 \
        .right = CommandRight::messages,                                                                     \
        .available = [](const RoomState &state) { return state.messagePresets.size() >= n; }                 \
    }

// The order must be that of ShowCommandKind, so a new command's row goes at its kind's position
// and the size grows with it: 41 is 32 rows written out plus 9 presets. A field a row does not
// name takes the default from ShowCommandRow; that includes the right, so a row whose command
// needs another one has to say so.
constexpr std::array<ShowCommandRow, 41> rows{{
    {.kind = K::Start, .name = "start", .remote = true, .available = stoppedWithCurrentTimer},
    {.kind = K::Pause, .name = "pause", .remote = true, .available = runningWithCurrentTimer},
    {.kind = K::Toggle,
     .name = "toggle",
     .remote = true,
     .key = "Space",
     .keyText = "Espace",
     .shortcutName = "playPauseShortcut",
     .label = "Démarrer ou mettre en pause le timer courant",
     .available = hasCurrentTimer},
    {.kind = K::Reset, .name = "reset", .remote = true, .available = hasCurrentTimer},
    {.kind = K::Next,
     .name = "next",
     .remote = true,
     .key = "Right",
     .keyText = "→",
     .shortcutName = "nextShortcut",
     .label = "Timer suivant",
     .available = hasCurrentTimer},
    {.kind = K::Previous,
     .name = "previous",
     .remote = true,
     .key = "Left",
     .keyText = "←",
     .shortcutName = "previousShortcut",
     .label = "Timer précédent",
     .available = hasCurrentTimer},
    {.kind = K::Select, .name = "select", .remote = true, .available = hasTimers},
    {.kind = K::AddTime,
     .name = "addtime",
     .remote = true,
     .key = "+",
     .keyText = "+",
     .shortcutName = "addMinuteShortcut",
     .label = "Ajouter une minute",
     .available = hasCurrentTimer},
    {.kind = K::SubtractTime,
     .name = "subtracttime",
     .remote = true,
     .key = "-",
     .keyText = "−",
     .shortcutName = "takeMinuteShortcut",
     .label = "Retirer une minute",
     .available = hasCurrentTimer},
    {.kind = K::Message,
     .name = "message",
     .remote = true,
     .right = CommandRight::messages,
     .available = always},
    {.kind = K::HideMessage,
     .name = "hidemessage",
     .remote = true,
     .right = CommandRight::messages,
     .available = always},
    {.kind = K::Flash, .name = "flash", .remote = true, .right = CommandRight::messages, .available = always},
    {.kind = K::Blackout,
     .name = "blackout",
     .remote = true,
     .key = "B",
     .keyText = "B",
     .shortcutName = "blackoutShortcut",
     .label = "Blackout des écrans (activer ou désactiver)",
     .right = CommandRight::settings,
     .available = always},
    {.kind = K::AutoAdvance,
     .name = "autoadvance",
     .remote = true,
     .right = CommandRight::settings,
     .available = always},
    {.kind = K::Go,
     .name = "go",
     .remote = true,
     .key = "Return",
     .keyText = "Entrée",
     .shortcutName = "goShortcut",
     .label = "GO : lancer le timer suivant",
     .right = CommandRight::transport,
     .available = hasTimerToGoTo},
    {.kind = K::Preset,
     .name = "preset",
     .remote = true,
     .right = CommandRight::messages,
     .available = always},
    {.kind = K::Play, .name = "play", .available = hasTimers},
    {.kind = K::ToggleMessage,
     .name = "togglemessage",
     .key = "M",
     .keyText = "M",
     .shortcutName = "messageShortcut",
     .label = "Afficher ou masquer le message au speaker",
     .right = CommandRight::messages,
     .available = always},
    {.kind = K::Undo,
     .name = "undo",
     .key = "Ctrl+Z",
     .keyText = "Ctrl+Z",
     .shortcutName = "undoShortcut",
     .label = "Annuler le dernier changement de la liste des timers",
     .right = CommandRight::editTimers,
     .available = always},
    {.kind = K::Redo,
     .name = "redo",
     .key = "Ctrl+Shift+Z",
     .keyText = "Ctrl+Maj+Z",
     .shortcutName = "redoShortcut",
     .label = "Rétablir",
     .right = CommandRight::editTimers,
     .available = always},
    {.kind = K::AddTimer, .name = "addtimer", .right = CommandRight::editTimers, .available = always},
    {.kind = K::UpdateTimer, .name = "updatetimer", .right = CommandRight::editTimers, .available = always},
    {.kind = K::DeleteTimer, .name = "deletetimer", .right = CommandRight::editTimers, .available = always},
    {.kind = K::MoveTimer, .name = "movetimer", .right = CommandRight::editTimers, .available = always},
    {.kind = K::ClearTimers, .name = "cleartimers", .right = CommandRight::editTimers, .available = always},
    {.kind = K::ImportTimers, .name = "importtimers", .right = CommandRight::editTimers, .available = always},
    {.kind = K::Settings, .name = "settings", .right = CommandRight::settings, .available = always},
    {.kind = K::Look, .name = "look", .right = CommandRight::settings, .available = always},
    {.kind = K::Automations, .name = "automations", .right = CommandRight::settings, .available = always},
    {.kind = K::Timecode, .name = "timecode", .right = CommandRight::settings, .available = always},
    {.kind = K::Quit,
     .name = "quit",
     .key = "Ctrl+Q",
     .keyText = "Ctrl+Q",
     .shortcutName = "quitShortcut",
     .label = "Quitter (après confirmation)",
     .right = CommandRight::read,
     .available = always},
    {.kind = K::Help,
     .name = "help",
     .key = "F1",
     .keyText = "F1",
     .shortcutName = "helpShortcut",
     .label = "Cette liste des raccourcis",
     .right = CommandRight::read,
     .available = always},
    CHRONEL_PRESET_ROW(1),
    CHRONEL_PRESET_ROW(2),
    CHRONEL_PRESET_ROW(3),
    CHRONEL_PRESET_ROW(4),
    CHRONEL_PRESET_ROW(5),
    CHRONEL_PRESET_ROW(6),
    CHRONEL_PRESET_ROW(7),
    CHRONEL_PRESET_ROW(8),
    CHRONEL_PRESET_ROW(9),
}};

#undef CHRONEL_PRESET_ROW

// Evaluated by the static_assert below, so a misplaced row or one without a rule stops the build.
// Otherwise commandRow would return another command's row, or isAvailable would call a null
// pointer.
constexpr bool rowsFollowTheKinds() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<std::size_t>(rows[i].kind) != i || rows[i].available == nullptr) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFollowTheKinds(), "one row per kind, in the kinds' order, each with its rule");

} // namespace

// The span covers a constant array with static storage, so it stays valid for the whole run, as do
// the references commandRow returns.
std::span<const ShowCommandRow> commandTable() {
    return rows;
}

// The kind must be an enumerator that has a row, because operator[] does not check the index.
const ShowCommandRow &commandRow(ShowCommandKind kind) {
    return rows[static_cast<std::size_t>(kind)];
}

std::string_view commandName(ShowCommandKind kind) {
    return commandRow(kind).name;
}

// The match is exact, including case. A row not marked remote gives nullopt just as an unknown
// name does, so the result does not tell the two apart.
std::optional<ShowCommandKind> remoteCommandKind(std::string_view name) {
    for (const ShowCommandRow &row : rows) {
        if (row.remote && row.name == name) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::string remoteCommandNames() {
    std::string names;
    for (const ShowCommandRow &row : rows) {
        if (row.remote) {
            // The separator goes before each name except the first, which gives "start, pause,
            // toggle" and so on in table order.
            names += (names.empty() ? "" : ", ") + std::string(row.name);
        }
    }
    return names;
}

// The result points into the state's own list, so it must not be used after that list has changed
// or gone.
const Chronel *goTarget(const RoomState &state) {
    const std::vector<Chronel> &timers = *state.timers;
    if (timers.empty()) {
        return nullptr;
    }
    // A negative index means that no timer in the list is current, and the first timer is then the
    // target.
    const int current = state.currentId ? state.indexOf(*state.currentId) : -1;
    if (current < 0) {
        return &timers.front();
    }
    // With three timers and the last one current, next is 3, which is past the end, so the result
    // is null: the list does not wrap round to its start.
    const auto next = static_cast<std::size_t>(current) + 1;
    return next < timers.size() ? &timers[next] : nullptr;
}

// Looks at the state alone; the row's right is not tested here.
bool isAvailable(ShowCommandKind kind, const RoomState &state) {
    return commandRow(kind).available(state);
}

std::optional<int> presetNumber(ShowCommandKind kind) {
    // Works because the nine numbered kinds follow each other in the enum: Preset1 has offset 0
    // and gives 1, Preset4 gives 4. The general Preset kind comes earlier, so its offset is
    // negative and it gives nullopt.
    const int offset = static_cast<int>(kind) - static_cast<int>(K::Preset1);
    if (offset < 0 || offset >= static_cast<int>(maxMessagePresets)) {
        return std::nullopt;
    }
    return offset + 1;
}

// Only words the refusal; finding that the target is missing is up to the caller. Preset comes
// first because its index counts presets, not timers. For other kinds a given id is named as the
// cause, and the index only when there is no id.
std::string unknownTimerReason(const ShowCommand &command) {
    if (command.kind == K::Preset) {
        return "index: no preset at this position";
    }
    return command.timerId ? "id: no timer has this id" : "index: no timer at this position";
}

} // namespace chronel::models
