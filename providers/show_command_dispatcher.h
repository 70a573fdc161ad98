#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"

#include <QObject>
#include <QString>

#include <optional>

namespace chronel::providers {

class RoomStateNotifier;
class TimeCodeNotifier;

// What a command came to, for the surface that gave it.
struct CommandResult {
    models::CommandOutcome outcome = models::CommandOutcome::Applied;
    // Refused: why, as the remote transports word it ("index: no timer at this position").
    std::string reason{};
    // A change of the running order (an undo or a redo too) that could not be saved: the storage's
    // error; the command was applied all the same.
    std::optional<QString> saveError{};

    [[nodiscard]] bool applied() const { return outcome == models::CommandOutcome::Applied; }
};

// The one caller of the engine's show operations: the window's buttons and keys, a row's play
// button, HTTP, WebSocket and OSC all hand their commands here, and get the same answer for the
// same state. Each command's rule is the table's (models/commands/command_table.h): one whose rule
// does not hold changes nothing and still counts as applied, as a disabled button would;
// otherwise
// - toggle does whichever the start/pause button would;
// - select makes the timer current, stopped at its full duration; play selects and starts it in
//   one change; either is refused when it names no timer of the running order;
// - go selects and starts the timer after the current one (the first when none is current), in one
//   change, whether or not the current one runs;
// - message shows the text in its colour; flash shows and then flashes it, and without a text
//   flashes the message already in the show (nothing, when that text is empty); togglemessage
//   hides the message shown, or shows its text (nothing, when it is empty);
// - addtime and subtracttime need an amount above zero;
// - blackout and autoadvance set the switch, or flip it when no value is given;
// - quit and help are the window's: they change nothing here;
// - the edits of the running order follow the timer editor's rules (models/timer_rules.h); an
//   edit based on a revision is refused when the item it changes (the timer, the list for adds,
//   imports and clearing, the settings, the look) changed after it;
// - timecode stores the listeners' settings and applies them (models/timecode_settings.h).
// The buttons' short busy periods guard against a double press of the mouse; remote senders are
// not held back by them. Lives on the main thread.
class ShowCommandDispatcher : public QObject {
    Q_OBJECT
public:
    explicit ShowCommandDispatcher(RoomStateNotifier &engine, QObject *parent = nullptr);

    // Where timecode commands go; without it they are refused.
    void setTimecode(TimeCodeNotifier *timecode) { _timecode = timecode; }

    CommandResult dispatch(const models::ShowCommand &command);
    // A command without arguments.
    CommandResult dispatch(models::ShowCommandKind kind) {
        return dispatch(models::ShowCommand{.kind = kind});
    }

    // The revision of what the command edits in the state; 0 for a command that edits nothing.
    [[nodiscard]] static std::uint64_t editedRevision(const models::ShowCommand &command,
                                                      const models::RoomState &state);

private:
    // The edits of the show; nothing for the other commands.
    [[nodiscard]] std::optional<CommandResult> _edit(const models::ShowCommand &command,
                                                     const models::RoomState &state);
    [[nodiscard]] const std::string *_target(const models::ShowCommand &command) const;
    void _flash(const models::ShowCommand &command);

    RoomStateNotifier &_engine;
    TimeCodeNotifier *_timecode = nullptr;
};

} // namespace chronel::providers
