/*
 * Turns a remote command into calls on the engine, after checking against the current state the
 * conditions that the engine's operations do not all check themselves. dispatch() handles the
 * simple kinds in its switch and leaves the choice of a timer to _select() and the message pulse
 * to _flash(). The methods keep a pointer to the state, or copies from it, because an engine call
 * replaces it.
 */
#include "providers/remote_command_dispatcher.h"

#include "providers/room_state_provider.h"

namespace chronel::providers {

using models::RemoteCommandKind;
using models::RemoteCommandOutcome;

RemoteCommandDispatcher::RemoteCommandDispatcher(RoomStateNotifier &engine, QObject *parent)
    : QObject(parent), _engine(engine) {}

RemoteCommandOutcome RemoteCommandDispatcher::dispatch(const models::RemoteCommand &command) {
    // Held here: every operation replaces the state.
    const models::RoomStatePtr current = _engine.state();
    const models::RoomState &state = *current;
    const bool hasCurrentTimer = state.currentTimer() != nullptr;
    const bool running = state.transport.running;
    switch (command.kind) {
    case RemoteCommandKind::Start:
        // The engine's start() stamps the start moment again without taking off the time already
        // run, so a running timer must not reach it.
        if (hasCurrentTimer && !running) {
            _engine.start();
        }
        break;
    case RemoteCommandKind::Pause:
        if (hasCurrentTimer && running) {
            _engine.pause();
        }
        break;
    case RemoteCommandKind::Toggle:
        if (hasCurrentTimer) {
            running ? _engine.pause() : _engine.start();
        }
        break;
    case RemoteCommandKind::Reset:
        if (hasCurrentTimer) {
            _engine.reset();
        }
        break;
    case RemoteCommandKind::Next:
        if (hasCurrentTimer) {
            _engine.next();
        }
        break;
    case RemoteCommandKind::Previous:
        if (hasCurrentTimer) {
            _engine.previous();
        }
        break;
    case RemoteCommandKind::Select:
        return _select(command);
    case RemoteCommandKind::AddTime:
        // Only positive amounts pass, so a negative one cannot turn an addition into a
        // subtraction, or the reverse below.
        if (hasCurrentTimer && command.ms > 0) {
            _engine.addTime(command.ms);
        }
        break;
    case RemoteCommandKind::SubtractTime:
        if (hasCurrentTimer && command.ms > 0) {
            _engine.subtractTime(command.ms);
        }
        break;
    case RemoteCommandKind::Message:
        if (!command.text.empty()) {
            _engine.showMessage(command.text, command.color);
        }
        break;
    case RemoteCommandKind::HideMessage:
        _engine.hideMessage();
        break;
    case RemoteCommandKind::Flash:
        _flash(command);
        break;
    case RemoteCommandKind::Blackout:
        // Without a value the switch flips: with the blackout on, !state.blackout gives false and
        // turns it off.
        _engine.setBlackout(command.value.value_or(!state.blackout));
        break;
    case RemoteCommandKind::AutoAdvance:
        _engine.setAutoAdvance(command.value.value_or(!state.autoAdvance));
        break;
    }
    return RemoteCommandOutcome::Applied;
}

// An id takes precedence over an index, and an id that matches nothing does not fall back on the
// index. Indexes count from 1: with three timers, 1 gives timers[0] and 3 gives timers[2], while 0
// and 4 give UnknownTimer. The range is checked before the subtraction, as 0 would otherwise wrap
// to a huge position. `current` keeps the list alive while target points into it.
RemoteCommandOutcome RemoteCommandDispatcher::_select(const models::RemoteCommand &command) {
    const models::RoomStatePtr current = _engine.state();
    const std::vector<models::Chronel> &timers = *current->timers;
    const models::Chronel *target = nullptr;
    if (command.timerId) {
        for (const models::Chronel &timer : timers) {
            if (timer.id == *command.timerId) {
                target = &timer;
                break;
            }
        }
    } else if (command.index && *command.index >= 1 &&
               *command.index <= static_cast<std::int64_t>(timers.size())) {
        target = &timers[static_cast<std::size_t>(*command.index - 1)];
    }
    if (target == nullptr) {
        return RemoteCommandOutcome::UnknownTimer;
    }
    _engine.selectTimer(target->id);
    return RemoteCommandOutcome::Applied;
}

void RemoteCommandDispatcher::_flash(const models::RemoteCommand &command) {
    // Copies: the state is replaced by the first operation.
    const models::SpeakerMessage shown = _engine.state()->message;
    const std::string text = command.text.empty() ? shown.text : command.text;
    // The colour follows the text: a command without a text keeps the colour of the message in the
    // show.
    const models::MessageColor color = command.text.empty() ? shown.color : command.color;
    if (text.empty()) {
        return;
    }
    // Shown first because flashMessage() only raises the flash flag; a hidden message would stay
    // hidden.
    _engine.showMessage(text, color);
    _engine.flashMessage();
}

} // namespace chronel::providers
