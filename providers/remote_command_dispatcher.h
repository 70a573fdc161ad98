#pragma once

#include "models/remote/remote_command.h"

#include <QObject>

namespace chronel::providers {

class RoomStateNotifier;

// Applies remote commands through the engine's own operations, the way the window's buttons do:
// - start only starts a stopped transport and pause only pauses a running one; toggle does
//   whichever the start/pause button would;
// - reset, next, previous, addtime and subtracttime need a current timer, as their buttons do;
// - message shows the text in its colour; flash shows and then flashes it, and without a text
//   flashes the message already in the show (nothing, when that text is empty);
// - select makes the timer current, stopped at its full duration, without starting it;
// - blackout and autoadvance set the switch, or flip it when no value is given.
// A command whose condition does not hold changes nothing and still counts as applied, as a
// disabled button would. The buttons' short busy periods guard against a double press of the
// mouse; remote senders are not held back by them. Lives on the main thread.
class RemoteCommandDispatcher : public QObject {
    Q_OBJECT
public:
    explicit RemoteCommandDispatcher(RoomStateNotifier &engine, QObject *parent = nullptr);

    // UnknownTimer when a select names no timer of the running order; nothing changes then.
    models::RemoteCommandOutcome dispatch(const models::RemoteCommand &command);

private:
    models::RemoteCommandOutcome _select(const models::RemoteCommand &command);
    void _flash(const models::RemoteCommand &command);

    RoomStateNotifier &_engine;
};

} // namespace chronel::providers
