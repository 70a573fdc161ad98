#include "providers/show_command_dispatcher.h"

#include "models/commands/command_table.h"
#include "providers/room_state_provider.h"

namespace chronel::providers {

using models::CommandOutcome;
using models::ShowCommandKind;

ShowCommandDispatcher::ShowCommandDispatcher(RoomStateNotifier &engine, QObject *parent)
    : QObject(parent), _engine(engine) {}

CommandResult ShowCommandDispatcher::dispatch(const models::ShowCommand &command) {
    // Held here: every operation replaces the state.
    const models::RoomStatePtr current = _engine.state();
    const models::RoomState &state = *current;
    const bool selects = command.kind == ShowCommandKind::Select || command.kind == ShowCommandKind::Play;
    const std::string *target = selects ? _target(command) : nullptr;
    const bool namesNoPreset = command.kind == ShowCommandKind::Preset &&
                               !(command.index && *command.index >= 1 &&
                                 *command.index <= static_cast<std::int64_t>(state.messagePresets.size()));
    if ((selects && target == nullptr) || namesNoPreset) {
        return {.outcome = CommandOutcome::UnknownTimer, .reason = models::unknownTimerReason(command)};
    }
    if (!models::isAvailable(command.kind, state)) {
        return {};
    }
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
        _engine.setBlackout(command.value.value_or(!state.blackout));
        break;
    case ShowCommandKind::AutoAdvance:
        _engine.setAutoAdvance(command.value.value_or(!state.autoAdvance));
        break;
    case ShowCommandKind::Undo:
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
        break;
    case ShowCommandKind::Preset: {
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
