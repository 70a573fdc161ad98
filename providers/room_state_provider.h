#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"
#include "models/timer_list_undo.h"
#include "services/save_result.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace chronel::services {
class StorageService;
} // namespace chronel::services

namespace chronel::providers {

class Container;

// The one holder of the show state. Every operator command is one operation here: it builds a new
// RoomState stamped with the current time, puts it in place and emits stateChanged. Timer-list
// operations then save the list and report the outcome; blackout, automatic advance,
// customization and the choice of the current timer save the show settings without waiting; the
// rest is never saved.
// Lives on the main thread; its timers and delayed actions are events of that loop.
class RoomStateNotifier : public QObject {
    Q_OBJECT
public:
    explicit RoomStateNotifier(Container &container, QObject *parent = nullptr);
    ~RoomStateNotifier() override;

    [[nodiscard]] const models::RoomStatePtr &state() const { return _state; }

    // Timer list: each completes after the save and carries its error.
    // At the position given (0-based; past the end or none: at the end).
    services::SaveResult addTimer(const models::Chronel &timer, std::optional<std::size_t> index = {});
    // Inserts several timers as one step to undo, named by undoLabel, at the position given (as
    // addTimer's); a timer whose id is taken gets a fresh one.
    services::SaveResult addTimers(std::vector<models::Chronel> timers, const QString &undoLabel,
                                   std::optional<std::size_t> index = {});
    services::SaveResult updateTimer(const models::Chronel &timer);
    services::SaveResult deleteTimer(const std::string &id);
    // An index outside the list fails before anything changes.
    services::SaveResult reorderTimers(int oldIndex, int newIndex);
    services::SaveResult replaceAllTimers(std::vector<models::Chronel> timers);
    services::SaveResult clearAllTimers();

    // Undo and redo of the list. Every change of it is remembered (the last undoDepth of them) as
    // what reverses that change alone: undo reverses the last one and touches nothing else, redo
    // does it again. A new change forgets what could be redone. Both keep the
    // current timer when it is still in the list (else the one current before the step, stopped at
    // its whole duration), save the list, and are themselves not remembered; without a step they
    // do nothing.
    static constexpr std::size_t undoDepth = 20;
    [[nodiscard]] bool canUndo() const { return !_undo.empty(); }
    [[nodiscard]] QString undoLabel() const;
    services::SaveResult undo();
    [[nodiscard]] bool canRedo() const { return !_redo.empty(); }
    [[nodiscard]] QString redoLabel() const;
    services::SaveResult redo();

    // Selection and transport. Each is safe to repeat: one that would change nothing (start on a
    // running timer, pause on a stopped one) leaves the state as it is and notifies no one.
    void selectTimer(const std::string &id);
    // Selects the timer and starts it from its whole duration, in one state.
    void startTimer(const std::string &id);
    void start();
    void pause();
    void reset();
    // The following or preceding timer, stopped at its whole duration; while automatic advance is
    // on and the transport runs, started at once, in the same state.
    void next();
    void previous();
    void addTime(std::int64_t ms);
    void subtractTime(std::int64_t ms);

    // Speaker message and display settings.
    void showMessage(const std::string &text, models::MessageColor color);
    void hideMessage();
    void flashMessage();
    void setBlackout(bool value);
    void setAutoAdvance(bool value);
    // "Dépassement": a timer at zero counts on past it while automatic advance is off.
    void setOvertime(bool value);
    // The planned start of the show, in minutes after local midnight; none clears it.
    void setPlannedStart(std::optional<int> minutes);
    // "À l'heure": timers start by themselves at their fixed start (and the others at their planned
    // start); off, the operator has taken over and nothing starts by itself.
    void setOnTheClock(bool value);
    // The show's ready messages, kept as usableMessagePresets leaves them.
    void setMessagePresets(std::vector<models::MessagePreset> presets);
    // Every setting given, in one state; a planned start outside the day clears it.
    void updateSettings(const models::ShowSettingsChanges &changes);
    void updateCustomization(const models::ViewerCustomization &customization);
    // The automations, replaced whole and saved with the show settings.
    void setAutomations(models::Automations automations);
    void updateTimecode(const models::TimeCodeSignal &signal);
    // The signal stopped: the displays must not show its last value as if it were running.
    void clearTimecode();

    // The state with a running transport rebased to now; the stored state is not changed.
    [[nodiscard]] models::RoomState getSynchronizedState() const;

    void dispose();
    [[nodiscard]] bool isAlive() const { return _alive; }

    // Called by both tick sources and by the end-of-timer timer: starts a timer whose start on the
    // clock has come, then carries out the running timer's end action when it is at zero
    // (RoomState::endActionOf; counting on and standing at zero need nothing), and otherwise
    // re-arms the end-of-timer timer from the clock as it reads now (so a step of the wall clock is
    // caught within a tick).
    void _checkAutoAdvance();
    // Called by its own precise timer at the next start on the clock, and by the ticks: starts the
    // timer whose start has come since the last check (see _startOnTheClock).
    void _checkClockStarts();
    // Subscribes to the timecode ingest (providers/timecode_provider.h); runs once, after creation.
    void _listenToTimecode();

    static constexpr int autoAdvanceTickMs = 1000;
    static constexpr int heartbeatMs = 60'000;
    static constexpr int flashPulseMs = 100;
    static constexpr int timecodeConnectDelayMs = 100;
    // The longest single wait of the end-of-timer timer; a longer one is re-armed when it expires.
    static constexpr int endOfTimerMaxWaitMs = 3'600'000;
    // A start on the clock found later than this (the machine slept) is let go.
    static constexpr std::int64_t clockStartGraceMs = 5'000;

signals:
    // By value: a slot that calls an operation still holds the state it was sent.
    void stateChanged(chronel::models::RoomStatePtr state);
    // A step was remembered (label: what it did, "Timer « Keynote » supprimé"), undone or redone.
    void undoRemembered(const QString &label);
    void undone(const QString &label);
    void redone(const QString &label);

private:
    [[nodiscard]] std::int64_t _now() const;
    // The transport of a timer just selected: stopped at its whole duration, the time left to its
    // end for an until timer, zero for a chronometer without target, a clock or a title card.
    [[nodiscard]] models::TransportState _fullTransport(const models::Chronel &timer) const;
    // The end action the engine carries out at zero for the current timer, if any.
    [[nodiscard]] static std::optional<models::EndAction> _endActionToApply(const models::RoomState &state);
    struct ClockStart {
        std::int64_t atMs{};
        std::size_t index{};
    };
    // The first start on the clock after the instant, in running order among equal instants.
    [[nodiscard]] static std::optional<ClockStart> _clockStartAfter(const models::RoomState &state,
                                                                    std::int64_t afterMs);
    void _armClockStart();
    // A timer's start on the clock has come. Nothing running: it starts. Another timer running: it
    // follows that timer's end action, as if it had reached zero (start or select the next: this
    // one; stop, hide, count on or stand at zero: the running timer keeps the stage).
    void _startOnTheClock(std::size_t index);
    void _updateState(models::RoomState state);
    void _updateSettingsOnly(models::RoomState state);
    void _loadTimers();
    void _loadSettings();
    services::SaveResult _saveTimers();
    void _saveSettings();
    void _step(int offset);
    void _startAutoAdvanceTimer();
    // Arms the end-of-timer timer for the state as it is; unless forced, an end instant already
    // armed is left as it is (a timecode frame, a message, changes nothing of it).
    void _armEndOfTimer(bool force = false);
    void _startHeartbeat();
    void _stopHeartbeat();
    void _sendHeartbeat();

    Container &_container;
    services::StorageService &_storage;
    models::RoomStatePtr _state;
    QPointer<QTimer> _autoAdvanceTimer;
    // Single shot for the instant the running timer reaches zero while automatic advance is on: the
    // tick alone would switch up to a second late.
    QPointer<QTimer> _endOfTimer;
    std::int64_t _armedEndMs = 0;
    QPointer<QTimer> _clockStartTimer;
    // Starts on the clock up to this instant are done with (or were before the show went on the clock).
    std::int64_t _clockStartsHandledUntil = 0;
    QPointer<QTimer> _heartbeatTimer;
    std::vector<QMetaObject::Connection> _timecodeSubscriptions;
    struct _UndoStep {
        QString label;
        models::TimerListInverse inverse;
        // Current when the step was taken: selected again when the step takes the current one away.
        std::optional<std::string> currentId;
    };
    // Applies a change to the list and remembers its inverse as a new step.
    [[nodiscard]] models::TimerList _change(const QString &label, const models::TimerListInverse &change);
    void _pushUndo(_UndoStep step);
    // Applies the step to the state and returns the step that reverses it.
    _UndoStep _restore(const _UndoStep &step);
    std::deque<_UndoStep> _undo;
    std::vector<_UndoStep> _redo;
    bool _alive = true;
    // Both files read: from then on a change of the current timer is saved with the show settings.
    bool _loaded = false;
};

} // namespace chronel::providers
