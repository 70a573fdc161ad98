/*
 * Carries out one show command on the engine and answers with a result. A command passes through
 * up to four stages: the revision check, the edits of _edit with their own validation, the search
 * for the timer or preset it names, and the availability check before the transport and display
 * operations. Each stage can end the command, and those before the engine call change nothing.
 * Positions in commands count from 1, those of the engine from 0. The state read at the start is
 * held throughout, because engine operations replace it.
 */
#include "providers/show_command_dispatcher.h"

#include "models/commands/command_table.h"
#include "models/timer_rules.h"
#include "providers/room_state_provider.h"
#include "providers/timecode_provider.h"

namespace chronel::providers {

using models::CommandOutcome;
using models::ShowCommandKind;

ShowCommandDispatcher::ShowCommandDispatcher(RoomStateNotifier &engine, QObject *parent)
    : QObject(parent), _engine(engine) {}

namespace {

// The reason starts with the field at fault, as in "position: expected a position from 1 to 5".
CommandResult invalid(const std::string &field, const std::string &message) {
    return {.outcome = CommandOutcome::Invalid, .reason = field + ": " + message};
}

// A failed save is not a refusal: the list has already changed in the engine, so the outcome keeps
// its default value and the error travels beside it.
CommandResult saved(const services::SaveResult &result) {
    return result.ok() ? CommandResult{} : CommandResult{.saveError = result.error};
}

std::string positionRange(std::size_t last) {
    return "expected a position from 1 to " + std::to_string(last);
}

} // namespace

// Gives the revision at which the thing this command would edit last changed. Zero means nothing
// to compare: it can never exceed basedOn, so no conflict arises. A command lacking its timer or
// id also gets zero and is refused later by _edit.
std::uint64_t ShowCommandDispatcher::editedRevision(const models::ShowCommand &command,
                                                    const models::RoomState &state) {
    const models::ShowRevisions &revisions = state.revisions;
    switch (command.kind) {
    case ShowCommandKind::UpdateTimer:
        return command.timer ? revisions.timer(command.timer->id) : 0;
    // Compared with the revision of this one timer: a command based on revision 7 passes when its
    // timer last changed at 5, even if another timer changed at 9.
    case ShowCommandKind::DeleteTimer:
    case ShowCommandKind::MoveTimer:
        return command.timerId ? revisions.timer(*command.timerId) : 0;
    case ShowCommandKind::AddTimer:
    case ShowCommandKind::ClearTimers:
    case ShowCommandKind::ImportTimers:
        return revisions.list;
    case ShowCommandKind::Settings:
        return revisions.settings;
    case ShowCommandKind::Look:
        return revisions.look;
    default:
        return 0;
    }
}

CommandResult ShowCommandDispatcher::dispatch(const models::ShowCommand &command) {
    // Held here: every operation replaces the state.
    const models::RoomStatePtr current = _engine.state();
    const models::RoomState &state = *current;
    // The comparison is strict: based on 12, a change at 12 is already known to the sender and
    // passes, while one at 15 is a conflict. A command without basedOn skips the check.
    if (command.basedOn) {
        const std::uint64_t edited = editedRevision(command, state);
        if (edited > *command.basedOn) {
            return {.outcome = CommandOutcome::Conflict,
                    .reason = "revision: changed at revision " + std::to_string(edited) + ", after " +
                              std::to_string(*command.basedOn)};
        }
    }
    // A result means the command was an edit and is finished, whether done or refused; edits
    // therefore never reach the availability check.
    if (const std::optional<CommandResult> edited = _edit(command, state)) {
        return *edited;
    }
    const bool selects = command.kind == ShowCommandKind::Select || command.kind == ShowCommandKind::Play;
    // Points into the timer list of the state held in current, so it stays valid while selectTimer
    // or startTimer replaces the engine's state.
    const std::string *target = selects ? _target(command) : nullptr;
    // With three presets, indexes 1 to 3 pass; 0, 4 or no index is answered with the UnknownTimer
    // outcome, as a missing timer is.
    const bool namesNoPreset = command.kind == ShowCommandKind::Preset &&
                               !(command.index && *command.index >= 1 &&
                                 *command.index <= static_cast<std::int64_t>(state.messagePresets.size()));
    if ((selects && target == nullptr) || namesNoPreset) {
        return {.outcome = CommandOutcome::UnknownTimer, .reason = models::unknownTimerReason(command)};
    }
    // A command that has no effect at this moment gets the same default result as one carried out.
    // This comes after the search above, so a wrong id is reported even then.
    if (!models::isAvailable(command.kind, state)) {
        return {};
    }
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added without a case.
    switch (command.kind) {
    case ShowCommandKind::Start:
        _engine.start();
        break;
    case ShowCommandKind::Pause:
        _engine.pause();
        break;
    case ShowCommandKind::Toggle:
        state.transport.running ? _engine.pause() : _engine.start();
        break;
    case ShowCommandKind::Reset:
        _engine.reset();
        break;
    case ShowCommandKind::Next:
        _engine.next();
        break;
    case ShowCommandKind::Previous:
        _engine.previous();
        break;
    case ShowCommandKind::Go:
        // A copy: starting replaces the state that holds the timer.
        _engine.startTimer(std::string(models::goTarget(state)->id));
        break;
    case ShowCommandKind::Select:
        _engine.selectTimer(*target);
        break;
    case ShowCommandKind::Play:
        _engine.startTimer(*target);
        break;
    case ShowCommandKind::AddTime:
        // Zero and negative amounts are ignored, so adding can't turn into subtracting; the
        // direction lies in the kind alone.
        if (command.ms > 0) {
            _engine.addTime(command.ms);
        }
        break;
    case ShowCommandKind::SubtractTime:
        if (command.ms > 0) {
            _engine.subtractTime(command.ms);
        }
        break;
    case ShowCommandKind::Message:
        if (!command.text.empty()) {
            _engine.showMessage(command.text, command.color);
        }
        break;
    case ShowCommandKind::HideMessage:
        _engine.hideMessage();
        break;
    case ShowCommandKind::ToggleMessage:
        // A visible message is hidden whatever text the command carries; the text counts when none
        // is visible.
        if (state.message.visible) {
            _engine.hideMessage();
        } else if (!command.text.empty()) {
            _engine.showMessage(command.text, command.color);
        }
        break;
    case ShowCommandKind::Flash:
        _flash(command);
        break;
    case ShowCommandKind::Blackout:
        // Without a value the command flips the setting as it was in the held state.
        _engine.setBlackout(command.value.value_or(!state.blackout));
        break;
    case ShowCommandKind::AutoAdvance:
        _engine.setAutoAdvance(command.value.value_or(!state.autoAdvance));
        break;
    case ShowCommandKind::Undo:
        // The variable hides the helper function of the same name inside this statement. As with
        // other list changes, the step itself stands even if the save fails.
        if (const services::SaveResult saved = _engine.undo(); !saved.ok()) {
            return {.saveError = saved.error};
        }
        break;
    case ShowCommandKind::Redo:
        if (const services::SaveResult saved = _engine.redo(); !saved.ok()) {
            return {.saveError = saved.error};
        }
        break;
    case ShowCommandKind::Quit:
    case ShowCommandKind::Help:
    // Handled by _edit.
    case ShowCommandKind::AddTimer:
    case ShowCommandKind::UpdateTimer:
    case ShowCommandKind::DeleteTimer:
    case ShowCommandKind::MoveTimer:
    case ShowCommandKind::ClearTimers:
    case ShowCommandKind::ImportTimers:
    case ShowCommandKind::Settings:
    case ShowCommandKind::Look:
    case ShowCommandKind::Automations:
    case ShowCommandKind::Timecode:
        break;
    case ShowCommandKind::Preset: {
        // The index was checked against the number of presets above, so index 3 reads element 2.
        // The reference stays valid during showMessage because current keeps the old state.
        const models::MessagePreset &preset =
            state.messagePresets[static_cast<std::size_t>(*command.index - 1)];
        _engine.showMessage(preset.text, preset.color);
        break;
    }
    case ShowCommandKind::Preset1:
    case ShowCommandKind::Preset2:
    case ShowCommandKind::Preset3:
    case ShowCommandKind::Preset4:
    case ShowCommandKind::Preset5:
    case ShowCommandKind::Preset6:
    case ShowCommandKind::Preset7:
    case ShowCommandKind::Preset8:
    case ShowCommandKind::Preset9: {
        // Available: the show has that preset.
        const models::MessagePreset &preset =
            state.messagePresets[static_cast<std::size_t>(*models::presetNumber(command.kind) - 1)];
        _engine.showMessage(preset.text, preset.color);
        break;
    }
    }
    return {};
}

// Handles the kinds that edit the show and gives no value for the others. Checks come before the
// engine call, so a refused command leaves the show and its undo steps as they were.
std::optional<CommandResult> ShowCommandDispatcher::_edit(const models::ShowCommand &command,
                                                          const models::RoomState &state) {
    const std::size_t count = state.timers->size();
    const auto unknown = [&] {
        return CommandResult{.outcome = CommandOutcome::UnknownTimer, .reason = "id: no timer has this id"};
    };
    switch (command.kind) {
    case ShowCommandKind::AddTimer: {
        if (!command.timer) {
            return invalid("timer", "expected a timer");
        }
        if (const std::optional<models::FieldFault> fault = models::checkTimer(*command.timer)) {
            return invalid(fault->field, fault->message);
        }
        // One place more than the list holds is allowed: with four timers, position 5 appends.
        // Position 2 becomes index 1, and no position leaves the choice to the engine, which adds
        // at the end.
        if (command.index && (*command.index < 1 || *command.index > static_cast<std::int64_t>(count) + 1)) {
            return invalid("position", positionRange(count + 1));
        }
        const std::optional<std::size_t> at =
            command.index ? std::optional<std::size_t>(static_cast<std::size_t>(*command.index - 1))
                          : std::nullopt;
        return saved(_engine.addTimer(*command.timer, at));
    }
    case ShowCommandKind::UpdateTimer:
        if (!command.timer) {
            return invalid("timer", "expected a timer");
        }
        // The id is looked up before the fields are checked, so a faulty timer that is not in the
        // list is answered as unknown, not as invalid.
        if (state.indexOf(command.timer->id) < 0) {
            return unknown();
        }
        if (const std::optional<models::FieldFault> fault = models::checkTimer(*command.timer)) {
            return invalid(fault->field, fault->message);
        }
        return saved(_engine.updateTimer(*command.timer));
    case ShowCommandKind::DeleteTimer:
        if (!command.timerId || state.indexOf(*command.timerId) < 0) {
            return unknown();
        }
        return saved(_engine.deleteTimer(*command.timerId));
    case ShowCommandKind::MoveTimer: {
        // A missing id is turned into -1 and so shares the answer given for an id that is not in
        // the list.
        const int from = command.timerId ? state.indexOf(*command.timerId) : -1;
        if (from < 0) {
            return unknown();
        }
        if (!command.index || *command.index < 1 || *command.index > static_cast<std::int64_t>(count)) {
            return invalid("position", positionRange(count));
        }
        // The engine's move names the gap the timer goes to; the command names the place it takes.
        const int to = static_cast<int>(*command.index - 1);
        // Gaps are counted with the timer still in place, so a move down needs one more. In A B C
        // D E, moving B to position 4 gives from 1 and to 3, hence gap 4, between D and E: A C D B
        // E. A move up, or to its own place, passes the index unchanged.
        return saved(_engine.reorderTimers(from, to > from ? to + 1 : to));
    }
    case ShowCommandKind::ClearTimers:
        // An empty list never reaches the engine, so nothing is saved and no empty undo step can
        // push out a useful one.
        return count == 0 ? CommandResult{} : saved(_engine.clearAllTimers());
    // No position is passed, so the timers go after the last one. The label shown for undo is
    // built from the command's text: "run.csv" with three timers gives "Import run.csv : 3
    // timer(s) ajouté(s)".
    case ShowCommandKind::ImportTimers:
        // The exchange readers' rules made these timers; the whole import is one step to undo.
        return saved(_engine.addTimers(command.timers, QStringLiteral("Import %1 : %2 timer(s) ajouté(s)")
                                                           .arg(QString::fromStdString(command.text))
                                                           .arg(command.timers.size())));
    case ShowCommandKind::Settings:
        // The engine saves show settings without waiting, so this reply can't tell whether the
        // save succeeded.
        _engine.updateSettings(command.settings);
        return CommandResult{};
    case ShowCommandKind::Look:
        if (command.look) {
            _engine.updateCustomization(*command.look);
        }
        return CommandResult{};
    case ShowCommandKind::Automations:
        if (!command.automations) {
            return invalid("automations", "valeur requise");
        }
        _engine.setAutomations(*command.automations);
        return CommandResult{};
    case ShowCommandKind::Timecode: {
        // Without a timecode provider the command gets the same answer as one without settings;
        // the test also keeps apply from being called on a null pointer.
        if (!command.timecode || _timecode == nullptr) {
            return invalid("timecode", "expected the timecode settings");
        }
        if (const std::optional<models::FieldFault> fault = _timecode->apply(*command.timecode)) {
            return invalid(fault->field, fault->message);
        }
        return CommandResult{};
    }
    // No value tells dispatch to go on with the command itself.
    default:
        return std::nullopt;
    }
}

// An id takes precedence: when it is given but not found, the index is not tried, so a stale id
// can't end up naming another timer. The pointer returned belongs to the engine's current list and
// is good only while that state is held.
const std::string *ShowCommandDispatcher::_target(const models::ShowCommand &command) const {
    const std::vector<models::Chronel> &timers = *_engine.state()->timers;
    if (command.timerId) {
        for (const models::Chronel &timer : timers) {
            if (timer.id == *command.timerId) {
                return &timer.id;
            }
        }
    } else if (command.index && *command.index >= 1 &&
               *command.index <= static_cast<std::int64_t>(timers.size())) {
        return &timers[static_cast<std::size_t>(*command.index - 1)].id;
    }
    return nullptr;
}

// A command without text flashes the message already in the state, visible or not, in its own
// colour; the command's colour counts only with its own text. The message is shown first so that
// the flash falls on it. With no text on either side nothing happens.
void ShowCommandDispatcher::_flash(const models::ShowCommand &command) {
    // Copies: the state is replaced by the first operation.
    const models::SpeakerMessage shown = _engine.state()->message;
    const std::string text = command.text.empty() ? shown.text : command.text;
    const models::MessageColor color = command.text.empty() ? shown.color : command.color;
    if (text.empty()) {
        return;
    }
    _engine.showMessage(text, color);
    _engine.flashMessage();
}

} // namespace chronel::providers
