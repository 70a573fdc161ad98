/*
 * Holds the room's state as a shared constant snapshot that is replaced, not edited in place. Most
 * changes copy the snapshot, alter the copy and pass it to _updateState, which stamps it,
 * publishes it and re-arms the timers that depend on it. Edits of the running order go through
 * _change first, so that undo() and redo() can take them back, and end by saving the list. A
 * periodic tick and two single-shot timers lead to _checkAutoAdvance and _checkClockStarts, which
 * use the same selectTimer, startTimer and pause as a caller would. Loading must come before those
 * timers are created.
 */
#include "providers/room_state_provider.h"

#include "providers/container.h"
#include "providers/timecode_provider.h"
#include "services/log.h"
#include "services/server/local_time.h"
#include "models/time_of_day.h"
#include "models/schedule/schedule_projection.h"
#include "models/time_arithmetic.h"
#include "models/unique_ids.h"
#include "services/storage/storage_service.h"

#include <algorithm>

namespace chronel::providers {

using models::Chronel;
using models::RoomState;
using models::TransportState;

// The order matters: the list, then the settings that point into it, then _loaded, then the
// timers. Until _startAutoAdvanceTimer has run, _armEndOfTimer and _armClockStart find no timer
// and return, so loading cannot set off an automatic start.
RoomStateNotifier::RoomStateNotifier(Container &container, QObject *parent)
    : QObject(parent), _container(container), _storage(container.storageServiceProvider()),
      _state(std::make_shared<const RoomState>(RoomState::initial(_now()))) {
    // The two files are small and local: they are read here, before anyone observes the state, so
    // the first state anyone sees already holds the running order and the show settings.
    _loadTimers();
    // After the list: the saved current_id is looked up in it, and would be dropped if the list
    // were still empty.
    _loadSettings();
    // From here on a changed selection is written to the settings. Set earlier, restoring the
    // selection would rewrite the file while it is still being loaded.
    _loaded = true;
    _startAutoAdvanceTimer();
    // With `this` as context, Qt drops the call if the object is destroyed first; _alive covers
    // the time between dispose() and destruction.
    QTimer::singleShot(timecodeConnectDelayMs, this, [this] {
        if (_alive) {
            _listenToTimecode();
        }
    });
}

// dispose() may already have been called by the owner; _alive keeps it from running a second time.
RoomStateNotifier::~RoomStateNotifier() {
    if (_alive) {
        dispose();
    }
}

std::int64_t RoomStateNotifier::_now() const {
    return _container.clock().nowMs();
}

// The transport of a timer that is stopped with its whole time ahead of it. Selecting, starting
// from the top, resetting and undoing all take their transport from here.
TransportState RoomStateNotifier::_fullTransport(const Chronel &timer) const {
    switch (timer.kind) {
    case models::TimerKind::countdown:
        return TransportState::stopped(timer.durationMs);
    case models::TimerKind::countup:
        return TransportState::stopped(std::max<std::int64_t>(0, timer.durationMs));
    case models::TimerKind::until: {
        const std::int64_t now = _now();
        // The time left depends on when it is asked: an end 900 000 ms ahead gives fifteen
        // minutes, and an end already behind gives a negative difference, raised to 0 below.
        const std::int64_t end =
            models::nearestInstantOfTimeOfDay(timer.endTimeMs.value_or(0), now, &services::localUtcOffsetMs);
        return TransportState::stopped(std::max<std::int64_t>(0, end - now));
    }
    case models::TimerKind::clock:
    case models::TimerKind::none:
        break;
    }
    return TransportState::stopped(0);
}

// The way nearly every change is published. `state` is a full replacement built from the current
// snapshot; its time and revisions are overwritten here, so callers need not set them.
void RoomStateNotifier::_updateState(RoomState state) {
    state.utcNow = _now();
    // Compares the old state with the new one, so it has to come before _state is replaced. The
    // same holds for the two flags below.
    state.revisions = _state->revisions.advanced(*_state, state);
    const bool selectionChanged = state.currentId != _state->currentId;
    const bool startsMoved = state.timers != _state->timers || state.onTheClock != _state->onTheClock ||
                             state.plannedStartMinutes != _state->plannedStartMinutes;
    _state = std::make_shared<const RoomState>(std::move(state));
    // Receivers connected directly run before the timers are re-armed. If one of them changes the
    // state again, the arming below still works from the latest one, since it reads _state.
    emit stateChanged(_state);
    _armEndOfTimer();
    // Finding the next start goes through the whole running order, so it is skipped for changes
    // that cannot move it, such as incoming timecode.
    if (startsMoved) {
        _armClockStart();
    }
    // The current timer is found again after a relaunch.
    if (selectionChanged && _loaded) {
        _saveSettings();
    }
}

// Publishes and saves the settings once: when the selection changes too, _updateState has already
// saved them, so the save here covers the other case.
void RoomStateNotifier::_updateSettingsOnly(RoomState state) {
    const bool selectionChanged = state.currentId != _state->currentId;
    _updateState(std::move(state));
    if (!selectionChanged) {
        _saveSettings();
    }
}

// Does not go through _change: loading the list must not leave a step that undo could take back.
void RoomStateNotifier::_loadTimers() {
    _updateState(_state->copyWith({.timers = models::makeTimerList(_storage.loadTimers())}));
}

// Replaces _state directly at each step instead of calling _updateState, so what was read is shown
// at once without a new stamp or a save. The last step, the selection, is the exception.
void RoomStateNotifier::_loadSettings() {
    const models::Json settings = _storage.loadSettings();
    if (settings.empty()) {
        return;
    }
    // Apart from the rest: rules that cannot be read leave the other settings as they are, and
    // the file is kept aside before the next save writes the rules as they are now.
    if (const auto automations = settings.find("automations");
        automations != settings.end() && !automations->is_null()) {
        const models::AutomationsRead read = models::readAutomations(*automations);
        if (read.automations) {
            RoomState withRules = *_state;
            withRules.automations = std::make_shared<const models::Automations>(std::move(*read.automations));
            _state = std::make_shared<const RoomState>(std::move(withRules));
            emit stateChanged(_state);
        } else {
            const QString why = QString::fromStdString(read.field + ": " + read.error);
            logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des automatisations: ") + why);
            _storage.keepSettingsFileBeforeNextSave(why);
        }
    }
    try {
        // Each step keeps the previous stamp; a value of the wrong type stops the load there.
        RoomState flags =
            _state->copyWith({.autoAdvance = models::optionalBool(settings, "auto_advance").value_or(false),
                              .blackout = models::optionalBool(settings, "blackout").value_or(false),
                              .overtime = models::optionalBool(settings, "overtime").value_or(false)});
        flags.onTheClock = models::optionalBool(settings, "on_the_clock").value_or(false);
        flags.fullBlackout = models::optionalBool(settings, "full_blackout").value_or(false);
        if (const std::optional<std::string> planned = models::optionalString(settings, "planned_start")) {
            flags.plannedStartMinutes = models::parseTimeOfDay(*planned);
        }
        if (const auto sounds = settings.find("sounds"); sounds != settings.end() && !sounds->is_null()) {
            // Chimes that cannot be read stay off; the rest of the settings loads all the same.
            const models::ShowSoundsRead read = models::readShowSounds(*sounds, {});
            if (read.sounds) {
                flags.sounds = *read.sounds;
            } else {
                const QString why = QString::fromStdString(read.field + ": " + read.error);
                logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des paramètres: ") + why);
                _storage.keepSettingsFileBeforeNextSave(why);
            }
        }
        // Published before the presets and the customization are read: if either of them throws,
        // the flags and the chimes stay loaded.
        _state = std::make_shared<const RoomState>(std::move(flags));
        emit stateChanged(_state);
        if (const auto presets = settings.find("message_presets"); presets != settings.end()) {
            RoomState withPresets = *_state;
            withPresets.messagePresets = models::messagePresetsFromJson(*presets);
            _state = std::make_shared<const RoomState>(std::move(withPresets));
            emit stateChanged(_state);
        }
        if (settings.contains("customization")) {
            RoomState customized = _state->copyWith(
                {.customization = models::ViewerCustomization::fromJson(settings.at("customization"))});
            _state = std::make_shared<const RoomState>(std::move(customized));
            emit stateChanged(_state);
        }
        // The timer that was current when the program last ran, selected and stopped at its whole
        // duration; one no longer in the list is let go.
        if (const std::optional<std::string> current = models::optionalString(settings, "current_id")) {
            // Goes through _updateState, but saves nothing because _loaded is still false. An id
            // that is not in the list leaves the state as it is.
            selectTimer(*current);
        }
    } catch (const std::exception &error) {
        // Whatever was published before the exception stays in force. The file is set aside
        // because the next save rewrites every key, including those that were not reached.
        logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des paramètres: ") +
                                 QString::fromUtf8(error.what()));
        _storage.keepSettingsFileBeforeNextSave(QString::fromUtf8(error.what()));
    }
}

services::SaveResult RoomStateNotifier::_saveTimers() {
    return _storage.saveTimers(*_state->timers);
}

// Writes the whole object each time, with the keys that _loadSettings reads. A setting added to
// one and not to the other is lost at the next launch.
void RoomStateNotifier::_saveSettings() {
    models::Json settings = models::Json::object();
    settings["auto_advance"] = _state->autoAdvance;
    settings["blackout"] = _state->blackout;
    settings["overtime"] = _state->overtime;
    settings["on_the_clock"] = _state->onTheClock;
    settings["full_blackout"] = _state->fullBlackout;
    // Null stands for no planned start; otherwise the minutes are written as a time of day, the
    // form _loadSettings parses.
    settings["planned_start"] = _state->plannedStartMinutes
                                    ? models::Json(models::formatTimeOfDay(*_state->plannedStartMinutes))
                                    : models::Json(nullptr);
    settings["message_presets"] = models::messagePresetsToJson(_state->messagePresets);
    settings["customization"] = _state->customization.toJson();
    settings["current_id"] = _state->currentId ? models::Json(*_state->currentId) : models::Json(nullptr);
    settings["automations"] = models::automationsToJson(*_state->automations);
    settings["sounds"] = _state->sounds.toJson();
    // Not waited for: a failure is logged by the storage and reaches no caller.
    (void)_storage.saveSettings(settings);
}

// --- Timer list -----------------------------------------------------------------------------

services::SaveResult RoomStateNotifier::addTimer(const Chronel &timer, std::optional<std::size_t> index) {
    // The timer may be stored under another id than the one given, since addTimers makes ids
    // unique.
    return addTimers({timer}, QStringLiteral("Timer « %1 » ajouté").arg(QString::fromStdString(timer.title)),
                     index);
}

services::SaveResult RoomStateNotifier::addTimers(std::vector<Chronel> timers, const QString &undoLabel,
                                                  std::optional<std::size_t> index) {
    // Nothing to add leaves no undo step, no new state and no save.
    if (timers.empty()) {
        return {};
    }
    // Done before the change is built: selection, undo and moves all find a timer by its id, so
    // two timers must not share one.
    models::makeIdsUnique(timers, *_state->timers);
    models::InsertTimers added;
    // A missing index or one past the end appends: in a list of 3, index 7 becomes 3.
    const std::size_t first = std::min(index.value_or(_state->timers->size()), _state->timers->size());
    for (Chronel &timer : timers) {
        // Each timer gets the place after the one before it: from first = 2, three timers go to 2,
        // 3 and 4.
        added.timers.emplace_back(first + added.timers.size(), std::move(timer));
    }
    _updateState(_state->copyWith({.timers = _change(undoLabel, added)}));
    return _saveTimers();
}

// Replaces the timer with the same id and leaves the transport alone: a new duration for the
// current timer shows once it is reset, selected or started by id again.
services::SaveResult RoomStateNotifier::updateTimer(const Chronel &timer) {
    if (_state->indexOf(timer.id) < 0) {
        return {};
    }
    const QString label = QStringLiteral("Timer « %1 » modifié").arg(QString::fromStdString(timer.title));
    // RestoreTimer is also the form of an undo step. Here `previous` carries the new version, and
    // applying it hands back the inverse that undo will need.
    _updateState(_state->copyWith({.timers = _change(label, models::RestoreTimer{.previous = timer})}));
    return _saveTimers();
}

// An unknown id leaves the list unchanged and adds no undo step, but the state is still published
// and the list saved.
services::SaveResult RoomStateNotifier::deleteTimer(const std::string &id) {
    const int index = _state->indexOf(id);
    RoomState next = _state->copyWith({});
    if (index >= 0) {
        const QString label =
            QStringLiteral("Timer « %1 » supprimé")
                .arg(QString::fromStdString((*_state->timers)[static_cast<std::size_t>(index)].title));
        // _change notes the selected id from _state, which still has it. The copy is cleared
        // further down, so undo can select the deleted timer again.
        next.timers = _change(label, models::RemoveTimers{.ids = {id}});
    }
    const bool wasCurrent = next.currentId == id;
    if (wasCurrent) {
        // Nothing is left to run, pause or show: the transport stops with it.
        next.currentId.reset();
        next.transport = TransportState::stopped(0);
    }
    _updateState(std::move(next));
    if (wasCurrent) {
        _stopHeartbeat();
    }
    return _saveTimers();
}

// newIndex is the gap to drop into, counted before the timer is taken out, so it may equal the
// length to mean the end of the list. Indexes out of range are refused without any change.
services::SaveResult RoomStateNotifier::reorderTimers(int oldIndex, int newIndex) {
    const int length = static_cast<int>(_state->timers->size());
    if (oldIndex < 0 || oldIndex >= length || newIndex < 0 || newIndex > length) {
        return services::SaveResult::failure(
            QStringLiteral("Index hors limites: %1 → %2 (liste de %3 timers)")
                .arg(oldIndex)
                .arg(newIndex)
                .arg(length));
    }
    // Taking the timer out shifts those after it down by one. Moving from 1 to gap 4 lands on
    // index 3; moving from 3 to gap 0 lands on 0.
    const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
    RoomState next = _state->copyWith({});
    // Dropping a timer into the gap on either side of itself, such as 1 to 1 or 1 to 2, moves
    // nothing and must not add an undo step.
    if (target != oldIndex) {
        const Chronel &moved = (*_state->timers)[static_cast<std::size_t>(oldIndex)];
        const QString label = QStringLiteral("Timer « %1 » déplacé").arg(QString::fromStdString(moved.title));
        next.timers =
            _change(label, models::MoveTimer{.id = moved.id, .index = static_cast<std::size_t>(target)});
    }
    _updateState(std::move(next));
    return _saveTimers();
}

// The first timer of the new list becomes the current one, stopped at its whole time, even if
// another was running.
services::SaveResult RoomStateNotifier::replaceAllTimers(std::vector<Chronel> timers) {
    const QString label = QStringLiteral("Liste remplacée (%1 timer(s))").arg(timers.size());
    // Unique among themselves is enough, as the old list goes away entirely.
    models::makeIdsUnique(timers);
    RoomState next = _state->copyWith({});
    // The first timer is read here and on the next line, before the list is moved from.
    next.currentId = timers.empty() ? std::nullopt : std::optional<std::string>(timers.front().id);
    next.transport = timers.empty() ? TransportState::stopped(0) : _fullTransport(timers.front());
    next.timers = _change(label, models::RestoreList{.timers = models::makeTimerList(std::move(timers))});
    _updateState(std::move(next));
    return _saveTimers();
}

services::SaveResult RoomStateNotifier::clearAllTimers() {
    const QString label = QStringLiteral("Liste vidée (%1 timer(s))").arg(_state->timers->size());
    RoomState next = _state->copyWith({});
    // A RestoreList with nothing in it empties the list, and its inverse brings the timers back.
    // The selection is noted by _change before it is reset below.
    next.timers = _change(label, models::RestoreList{});
    next.currentId.reset();
    next.transport = TransportState::stopped(0);
    _updateState(std::move(next));
    return _saveTimers();
}

// --- Undo and redo ----------------------------------------------------------------------------

models::TimerList RoomStateNotifier::_change(const QString &label, const models::TimerListInverse &change) {
    // Works out the changed list without touching _state; the caller puts the returned list in its
    // next state. It must run while _state still holds the old list and selection, as both go into
    // the undo step.
    models::AppliedInverse applied = models::applyInverse(_state->timers, change);
    // A new edit starts from a list the redo steps were not made for, so they are dropped.
    _redo.clear();
    _pushUndo({.label = label, .inverse = std::move(applied.inverse), .currentId = _state->currentId});
    emit undoRemembered(label);
    return applied.timers;
}

void RoomStateNotifier::_pushUndo(_UndoStep step) {
    _undo.push_back(std::move(step));
    // Past undoDepth the oldest steps are forgotten first, so the latest edits stay undoable.
    while (_undo.size() > undoDepth) {
        _undo.pop_front();
    }
}

// An empty string means there is nothing to undo.
QString RoomStateNotifier::undoLabel() const {
    return _undo.empty() ? QString() : _undo.back().label;
}

QString RoomStateNotifier::redoLabel() const {
    return _redo.empty() ? QString() : _redo.back().label;
}

// Applies one step and returns the step that reverses it, for the caller to put on the opposite
// stack. undo() and redo() differ only in the stacks they use and what they announce.
RoomStateNotifier::_UndoStep RoomStateNotifier::_restore(const _UndoStep &step) {
    models::AppliedInverse applied = models::applyInverse(_state->timers, step.inverse);
    _UndoStep reverse{
        .label = step.label, .inverse = std::move(applied.inverse), .currentId = _state->currentId};
    RoomState next = _state->copyWith({.timers = std::move(applied.timers)});
    // When the current timer is still in the restored list, selection and transport stay as they
    // are, so undoing an edit does not interrupt a running timer.
    const bool keepsCurrent = _state->currentId && next.indexOf(*_state->currentId) >= 0;
    if (!keepsCurrent) {
        next.currentId.reset();
        next.transport = TransportState::stopped(0);
        // Otherwise go back to the timer selected when the step was made. If the current timer A
        // is deleted, undo finds no current timer, takes A from the step and selects it stopped at
        // its whole time, even if it was running.
        if (step.currentId) {
            const int index = next.indexOf(*step.currentId);
            if (index >= 0) {
                next.currentId = step.currentId;
                next.transport = _fullTransport((*next.timers)[static_cast<std::size_t>(index)]);
            }
        }
    }
    _updateState(std::move(next));
    return reverse;
}

services::SaveResult RoomStateNotifier::undo() {
    if (_undo.empty()) {
        return {};
    }
    // Taken off the stack before _restore publishes the state, so a receiver that asks for
    // undoLabel() then does not get the step being undone.
    const _UndoStep step = std::move(_undo.back());
    _undo.pop_back();
    _redo.push_back(_restore(step));
    logLine(lcEngine(), QStringLiteral("↩️ Annulé: ") + step.label);
    // Emitted once both stacks are settled, so receivers can read the new undo and redo labels.
    emit undone(step.label);
    return _saveTimers();
}

services::SaveResult RoomStateNotifier::redo() {
    if (_redo.empty()) {
        return {};
    }
    const _UndoStep step = std::move(_redo.back());
    _redo.pop_back();
    // Pushed directly and not through _change, which would clear the redo steps still waiting.
    _pushUndo(_restore(step));
    logLine(lcEngine(), QStringLiteral("↪️ Rétabli: ") + step.label);
    emit redone(step.label);
    return _saveTimers();
}

// --- Selection and transport ------------------------------------------------------------------

void RoomStateNotifier::selectTimer(const std::string &id) {
    // An unknown id is ignored. A known one replaces the transport with a stopped one, so
    // selecting during a run ends that run, and selecting the current timer again amounts to a
    // reset.
    const int index = _state->indexOf(id);
    if (index < 0) {
        return;
    }
    _updateState(_state->copyWith(
        {.currentId = id, .transport = _fullTransport((*_state->timers)[static_cast<std::size_t>(index)])}));
}

// Starts from the whole time, unlike start(), which goes on from where the transport stands.
void RoomStateNotifier::startTimer(const std::string &id) {
    const int index = _state->indexOf(id);
    if (index < 0) {
        return;
    }
    // Selected and started in one state: the displays never see the timer stopped first.
    _updateState(
        _state->copyWith({.currentId = id,
                          .transport = _fullTransport((*_state->timers)[static_cast<std::size_t>(index)])
                                           .copyWith({.running = true, .startedAt = _now()})}));
    // After the new state is in place: _startHeartbeat does nothing while the transport is not
    // running.
    _startHeartbeat();
}

void RoomStateNotifier::start() {
    // A second start during a run would move startedAt to now while remainingMs stayed at its old
    // value, giving back the time already elapsed.
    if (!_state->currentId || _state->transport.running) {
        return;
    }
    const Chronel *current = _state->currentTimer();
    // An until timer ends at its time of day whenever it is started: its time left is the clock's.
    const TransportState from = current != nullptr && current->kind == models::TimerKind::until
                                    ? _fullTransport(*current)
                                    : _state->transport;
    // remainingMs is the time left at startedAt; it is not counted down while running. Resumed
    // with 42 000 ms, the timer has 40 000 left two seconds later, with no state published in
    // between.
    _updateState(_state->copyWith({.transport = from.copyWith({.running = true, .startedAt = _now()})}));
    _startHeartbeat();
}

// Folds the elapsed time into a stopped transport: 60 000 ms started 25 000 ms ago becomes 35 000.
void RoomStateNotifier::pause() {
    if (!_state->transport.running) {
        return;
    }
    const std::int64_t now = _now();
    TransportState stopped = TransportState::stopped(_state->transport.liveRemainingMs(now));
    // Kept so that a timer paused past zero still shows how far over it went.
    if (_state->countsOvertime()) {
        stopped.overtimeMs = _state->transport.liveOvertimeMs(now);
    }
    _updateState(_state->copyWith({.transport = stopped}));
    _stopHeartbeat();
}

// Back to the whole time of the current timer; a running one is stopped as well.
void RoomStateNotifier::reset() {
    const Chronel *current = _state->currentTimer();
    if (current == nullptr) {
        return;
    }
    _updateState(_state->copyWith({.transport = _fullTransport(*current)}));
    _stopHeartbeat();
}

void RoomStateNotifier::next() {
    _step(+1);
}

void RoomStateNotifier::previous() {
    _step(-1);
}

void RoomStateNotifier::_step(int offset) {
    if (!_state->currentId || _state->timers->empty()) {
        return;
    }
    const int index = _state->indexOf(*_state->currentId);
    const int target = index + offset;
    const int length = static_cast<int>(_state->timers->size());
    // The ends of the list do not wrap: among 3 timers, next() at index 2 and previous() at index
    // 0 do nothing.
    if ((offset > 0 && index >= length - 1) || (offset < 0 && index <= 0)) {
        return;
    }
    // Copied, because the state that owns the id is replaced by the calls below.
    const std::string targetId = (*_state->timers)[static_cast<std::size_t>(target)].id;
    // With automatic advance, a step made during a run keeps the show running on the new timer. In
    // the other cases the new timer waits, stopped at its whole time.
    if (_state->autoAdvance && _state->transport.running) {
        if (offset > 0) {
            logLine(lcEngine(), "🔄 Auto-advance: Redémarrage du timer suivant");
        }
        startTimer(targetId);
        return;
    }
    selectTimer(targetId);
}

// Works on a running or a stopped transport. The sum saturates instead of overflowing, and
// overtime goes back to 0 since time is being given.
void RoomStateNotifier::addTime(std::int64_t ms) {
    logLine(lcEngine(), QStringLiteral("⚠️ addTime appelé: +%1ms").arg(ms));
    const TransportState &transport = _state->transport;
    TransportState next;
    if (transport.running && transport.startedAt) {
        const std::int64_t now = _now();
        // startedAt moves to now together with the time left now. 60 000 ms started 25 000 ms ago,
        // plus 30 000, becomes 65 000 starting now.
        next = transport.copyWith({.startedAt = now,
                                   .remainingMs = models::saturatingAdd(transport.liveRemainingMs(now), ms),
                                   .overtimeMs = 0});
    } else {
        next = transport.copyWith(
            {.remainingMs = models::saturatingAdd(transport.remainingMs, ms), .overtimeMs = 0});
    }
    _updateState(_state->copyWith({.transport = next}));
}

// The time left stops at 0: taking 30 000 from 10 000 gives 0, and the end action then follows as
// for a timer that ran out.
void RoomStateNotifier::subtractTime(std::int64_t ms) {
    logLine(lcEngine(), QStringLiteral("⚠️ subtractTime appelé: -%1ms").arg(ms));
    const TransportState &transport = _state->transport;
    TransportState next;
    if (transport.running && transport.startedAt) {
        const std::int64_t now = _now();
        const std::int64_t remaining =
            std::max<std::int64_t>(0, models::saturatingSub(transport.liveRemainingMs(now), ms));
        // Since startedAt moves to now, the overtime counted so far has to be carried along, or it
        // would begin again from zero.
        next =
            transport.copyWith({.startedAt = now,
                                .remainingMs = remaining,
                                .overtimeMs = _state->countsOvertime() ? transport.liveOvertimeMs(now) : 0});
    } else {
        next = transport.copyWith(
            {.remainingMs = std::max<std::int64_t>(0, models::saturatingSub(transport.remainingMs, ms))});
    }
    _updateState(_state->copyWith({.transport = next}));
}

// --- Speaker message and display settings -----------------------------------------------------

void RoomStateNotifier::showMessage(const std::string &text, models::MessageColor color) {
    _updateState(
        _state->copyWith({.message = models::SpeakerMessage{.text = text, .color = color, .visible = true}}));
}

// Text and colour stay in the state; only the visibility changes.
void RoomStateNotifier::hideMessage() {
    _updateState(_state->copyWith({.message = _state->message.copyWith({.visible = false})}));
}

void RoomStateNotifier::flashMessage() {
    _updateState(_state->copyWith({.message = _state->message.copyWith({.flash = true})}));
    // Lowers the flag on the message held when the delay ends, so a text changed meanwhile is not
    // put back.
    QTimer::singleShot(flashPulseMs, this, [this] {
        if (!_alive) {
            return;
        }
        _updateState(_state->copyWith({.message = _state->message.copyWith({.flash = false})}));
    });
}

void RoomStateNotifier::setBlackout(bool value) {
    updateSettings({.blackout = value});
}

void RoomStateNotifier::setAutoAdvance(bool value) {
    updateSettings({.autoAdvance = value});
}

void RoomStateNotifier::setOvertime(bool value) {
    updateSettings({.overtime = value});
}

void RoomStateNotifier::setPlannedStart(std::optional<int> minutes) {
    // An empty `minutes` is still a change: the outer optional is set and the inner one is empty,
    // which clears the planned start.
    updateSettings({.plannedStartMinutes = minutes});
}

void RoomStateNotifier::setOnTheClock(bool value) {
    updateSettings({.onTheClock = value});
}

// Fields left empty in `changes` keep their present value. All the changes go out in one state and
// one save.
void RoomStateNotifier::updateSettings(const models::ShowSettingsChanges &changes) {
    RoomState next = _state->copyWith(
        {.autoAdvance = changes.autoAdvance, .blackout = changes.blackout, .overtime = changes.overtime});
    if (changes.onTheClock) {
        // Setting the value it already has must not move _clockStartsHandledUntil, or a start just
        // come due could be skipped.
        if (*changes.onTheClock != next.onTheClock) {
            // Starts already past are not caught up: the show runs on the clock from now on.
            _clockStartsHandledUntil = _now();
            logLine(lcEngine(), *changes.onTheClock ? "⏰ Spectacle à l'heure" : "⏰ Spectacle repris en main");
        }
        next.onTheClock = *changes.onTheClock;
    }
    if (changes.fullBlackout) {
        next.fullBlackout = *changes.fullBlackout;
    }
    if (changes.plannedStartMinutes) {
        const std::optional<int> minutes = *changes.plannedStartMinutes;
        // Minutes since midnight, 0 to 1439. Any other value, such as -1 or 1440, clears the
        // planned start.
        next.plannedStartMinutes = minutes && *minutes >= 0 && *minutes < 24 * 60 ? minutes : std::nullopt;
    }
    if (changes.sounds) {
        next.sounds = *changes.sounds;
    }
    // Turning overtime off must not leave an old count in the transport, where it would reappear
    // once overtime is turned on again.
    if (!next.countsOvertime()) {
        next.transport.overtimeMs = 0;
    }
    _updateSettingsOnly(std::move(next));
}

void RoomStateNotifier::setMessagePresets(std::vector<models::MessagePreset> presets) {
    RoomState next = *_state;
    next.messagePresets = models::usableMessagePresets(std::move(presets));
    _updateSettingsOnly(std::move(next));
}

void RoomStateNotifier::setAutomations(models::Automations automations) {
    RoomState next = *_state;
    // Constant and shared, so copies of the state point to the same rules instead of duplicating
    // them.
    next.automations = std::make_shared<const models::Automations>(std::move(automations));
    _updateSettingsOnly(std::move(next));
}

void RoomStateNotifier::updateCustomization(const models::ViewerCustomization &customization) {
    logLine(lcEngine(),
            "RoomStateProvider: Mise à jour customization = " + models::dumpCompact(customization.toJson()));
    _updateSettingsOnly(_state->copyWith({.customization = customization}));
}

void RoomStateNotifier::updateTimecode(const models::TimeCodeSignal &signal) {
    // Thirty frames a second would flood the log: a source is logged when it starts.
    if (models::startsNewSource(_state->timecode, signal)) {
        logLine(lcEngine(), "RoomStateProvider: Timecode reçu: " + signal.tc);
    }
    _updateState(_state->copyWith({.timecode = signal}));
}

void RoomStateNotifier::clearTimecode() {
    // With no signal to lose, nothing is logged or published.
    if (!_state->timecode) {
        return;
    }
    logLine(lcEngine(), "RoomStateProvider: Timecode perdu");
    models::RoomState next = *_state;
    // Cleared on a plain copy, because a field left empty in a copyWith call means unchanged.
    next.timecode.reset();
    _updateState(std::move(next));
}

// The state as of this moment, for a reader that should not have to work out the elapsed time: 60
// 000 ms started 25 000 ms ago is returned as 35 000 started now. The published snapshot is not
// changed.
models::RoomState RoomStateNotifier::getSynchronizedState() const {
    const std::int64_t now = _now();
    const TransportState &transport = _state->transport;
    if (transport.running && transport.startedAt) {
        return _state->copyWith(
            {.transport =
                 TransportState{.running = true,
                                .startedAt = now,
                                .remainingMs = transport.liveRemainingMs(now),
                                .overtimeMs = _state->countsOvertime() ? transport.liveOvertimeMs(now) : 0},
             .utcNow = now});
    }
    return _state->copyWith({.utcNow = now});
}

void RoomStateNotifier::_listenToTimecode() {
    _timecodeSubscriptions = listenToTimecode(_container, *this);
}

// The timers are deleted here and not left to the parent, so no tick comes after this call. Their
// pointers become null by themselves, which makes _armEndOfTimer and _armClockStart return at once
// if the state still changes.
void RoomStateNotifier::dispose() {
    _alive = false;
    for (const QMetaObject::Connection &subscription : _timecodeSubscriptions) {
        QObject::disconnect(subscription);
    }
    delete _autoAdvanceTimer.data();
    delete _endOfTimer.data();
    delete _clockStartTimer.data();
    delete _heartbeatTimer.data();
}

// --- Automatic advance and heartbeat ----------------------------------------------------------

void RoomStateNotifier::_startAutoAdvanceTimer() {
    // The periodic tick backs up the two precise timers below: it compares with the clock each
    // time, so an end is still noticed if the clock jumps during a wait. Deleting a null pointer
    // on the first call does nothing.
    delete _autoAdvanceTimer.data();
    _autoAdvanceTimer = new QTimer(this);
    _autoAdvanceTimer->setObjectName(QStringLiteral("autoAdvanceTick"));
    _autoAdvanceTimer->setInterval(autoAdvanceTickMs);
    connect(_autoAdvanceTimer, &QTimer::timeout, this, &RoomStateNotifier::_checkAutoAdvance);
    _autoAdvanceTimer->start();

    delete _endOfTimer.data();
    _endOfTimer = new QTimer(this);
    _endOfTimer->setObjectName(QStringLiteral("endOfTimer"));
    _endOfTimer->setSingleShot(true);
    // Qt's default coarse timers may be off by up to 5 percent, which is too much for a long wait.
    _endOfTimer->setTimerType(Qt::PreciseTimer);
    connect(_endOfTimer, &QTimer::timeout, this, &RoomStateNotifier::_checkAutoAdvance);
    // The state was loaded before this timer existed, so the earlier calls had nothing to arm.
    _armEndOfTimer();

    delete _clockStartTimer.data();
    _clockStartTimer = new QTimer(this);
    _clockStartTimer->setObjectName(QStringLiteral("clockStart"));
    _clockStartTimer->setSingleShot(true);
    _clockStartTimer->setTimerType(Qt::PreciseTimer);
    connect(_clockStartTimer, &QTimer::timeout, this, &RoomStateNotifier::_checkClockStarts);
    // Starts that were due before this moment count as handled: a program opened at 20:01 does not
    // launch the timer of 20:00.
    _clockStartsHandledUntil = _now();
    _armClockStart();
}

// Sets the single-shot timer to the moment the current timer reaches zero, or stops it when
// nothing is to be done then. `force` measures the wait again even if that moment has not changed.
void RoomStateNotifier::_armEndOfTimer(bool force) {
    if (_endOfTimer.isNull()) {
        return;
    }
    const RoomState &state = *_state;
    if (!state.transport.running || !state.transport.startedAt || !_endActionToApply(state)) {
        _endOfTimer->stop();
        return;
    }
    // The end as an instant stays the same during a run: started at 1 000 000 with 60 000 left, it
    // is 1 060 000 whenever it is computed.
    const std::int64_t end = models::saturatingAdd(*state.transport.startedAt, state.transport.remainingMs);
    // Called at each state change, up to thirty times a second with timecode; an unchanged end
    // keeps the wait already under way.
    if (!force && _endOfTimer->isActive() && end == _armedEndMs) {
        return;
    }
    _armedEndMs = end;
    const std::int64_t remaining =
        models::remainingAfter(state.transport.remainingMs, *state.transport.startedAt, _now());
    // An end already past fires at once. A long wait is cut to endOfTimerMaxWaitMs, which also
    // keeps it within an int; _checkAutoAdvance then sees time left and arms the rest.
    _endOfTimer->start(static_cast<int>(std::clamp<std::int64_t>(remaining, 0, endOfTimerMaxWaitMs)));
}

// The action to carry out at zero, or nothing when there is no current timer, when its kind does
// not reach zero, or when zero calls for no step.
std::optional<models::EndAction> RoomStateNotifier::_endActionToApply(const RoomState &state) {
    const Chronel *current = state.currentTimer();
    if (current == nullptr || !models::kindReachesZero(current->kind, current->durationMs)) {
        return std::nullopt;
    }
    const std::optional<models::EndAction> action = state.endActionOf(*current);
    // Counting on, or standing at 00:00 as a show without a default does: nothing to do at zero.
    if (!action || *action == models::EndAction::overtime) {
        return std::nullopt;
    }
    return action;
}

void RoomStateNotifier::_checkAutoAdvance() {
    // Held for the whole check: startTimer() and pause() replace the state.
    const models::RoomStatePtr snapshot = _state;
    const RoomState &state = *snapshot;
    // Starts on the clock come first. If one has changed the state, the snapshot is out of date
    // and applying its end action could move the show a second time.
    _checkClockStarts();
    if (_state != snapshot) {
        return;
    }
    if (!state.transport.running || !state.currentId || state.timers->empty()) {
        return;
    }
    const std::optional<models::EndAction> action = _endActionToApply(state);
    if (!action) {
        return;
    }
    const std::int64_t now = _now();
    const std::int64_t remaining =
        models::remainingAfter(state.transport.remainingMs, state.transport.startedAt.value_or(now), now);
    // Woken before the end, by the periodic tick or a shortened wait: measure again from the clock
    // and come back later.
    if (remaining >= 1) {
        _armEndOfTimer(true);
        return;
    }
    const int index = state.indexOf(*state.currentId);
    // Among 3 timers, index 1 has a next one and index 2 has not.
    const bool hasNext = index < static_cast<int>(state.timers->size()) - 1;
    switch (*action) {
    case models::EndAction::startNext:
        logLine(lcEngine(), "🔄 Auto-advance: Timer terminé, passage au suivant");
        if (hasNext) {
            logLine(lcEngine(), "🔄 Auto-advance: Redémarrage du timer suivant");
            startTimer((*state.timers)[static_cast<std::size_t>(index + 1)].id);
        } else {
            // With nothing to go on to, the transport is stopped; left running, it would come back
            // here at each tick.
            logLine(lcEngine(), "🔄 Auto-advance: Dernier timer terminé, arrêt");
            pause();
        }
        return;
    case models::EndAction::selectNext:
        if (hasNext) {
            logLine(lcEngine(), "⏭️ Fin du timer: sélection du suivant");
            selectTimer((*state.timers)[static_cast<std::size_t>(index + 1)].id);
        } else {
            pause();
        }
        return;
    case models::EndAction::stop:
    case models::EndAction::hide:
        logLine(lcEngine(), "⏹️ Fin du timer: arrêt à 00:00");
        pause();
        return;
    // Already ruled out by _endActionToApply; listed so that the switch covers the value.
    case models::EndAction::overtime:
        return;
    }
}

// --- Starts on the clock ----------------------------------------------------------------------

std::optional<RoomStateNotifier::ClockStart> RoomStateNotifier::_clockStartAfter(const RoomState &state,
                                                                                 std::int64_t afterMs) {
    // Finds the earliest start after `afterMs`, over the whole list; when the show is not on the
    // clock there is none.
    if (!state.onTheClock) {
        return std::nullopt;
    }
    const std::vector<std::int64_t> planned = models::plannedStartsOfTimers(state);
    std::optional<ClockStart> first;
    const auto &timers = *state.timers;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        // A fixed start takes precedence over the planned one worked out from the running order. A
        // timer with neither is passed over.
        std::optional<std::int64_t> timeOfDay = timers[i].fixedStartMs;
        if (!timeOfDay && i < planned.size()) {
            // A running order can go past midnight: 25:30, or 91 800 000 ms, becomes 01:30, or 5
            // 400 000.
            timeOfDay = planned[i] % models::dayMs;
        }
        if (!timeOfDay) {
            continue;
        }
        const std::int64_t at =
            models::nextInstantOfTimeOfDay(*timeOfDay, afterMs, &services::localUtcOffsetMs);
        // Strictly earlier, so of two timers due at the same instant the first in the list is
        // kept.
        if (!first || at < first->atMs) {
            first = ClockStart{.atMs = at, .index = i};
        }
    }
    return first;
}

void RoomStateNotifier::_armClockStart() {
    if (_clockStartTimer.isNull()) {
        return;
    }
    // Searched from the last moment handled and not from now, so a start that came due in between
    // is still found; its negative wait becomes 0 and it fires at once.
    const std::optional<ClockStart> next = _clockStartAfter(*_state, _clockStartsHandledUntil);
    if (!next) {
        _clockStartTimer->stop();
        return;
    }
    const std::int64_t wait = next->atMs - _now();
    // Cut short like the end-of-timer wait: an early wake finds nothing due and _checkClockStarts
    // arms again.
    _clockStartTimer->start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, endOfTimerMaxWaitMs)));
}

void RoomStateNotifier::_checkClockStarts() {
    const std::int64_t now = _now();
    // Starts more than a few seconds past (the machine slept, the clock was set forward) are let go.
    const std::int64_t since = std::max(_clockStartsHandledUntil, now - clockStartGraceMs);
    std::optional<ClockStart> due;
    // Goes from one start to the next up to now and keeps the last. If two came due since the
    // previous check, the later one is launched and the earlier one is passed over.
    for (std::optional<ClockStart> next = _clockStartAfter(*_state, since); next && next->atMs <= now;
         next = _clockStartAfter(*_state, next->atMs)) {
        due = next;
    }
    // Moves forward only: if the clock is set back, starts already handled are not launched again.
    // Done before the launch, because the state change it brings may arm the clock timer, which
    // would otherwise find the same start.
    if (now > _clockStartsHandledUntil) {
        _clockStartsHandledUntil = now;
    }
    if (due) {
        _startOnTheClock(due->index);
    }
    // Needed even when nothing was due, since the timer is single-shot and may just have fired.
    _armClockStart();
}

void RoomStateNotifier::_startOnTheClock(std::size_t index) {
    // Keeps `timer` and `current` valid while the calls below replace the state.
    const models::RoomStatePtr snapshot = _state;
    const Chronel &timer = (*snapshot->timers)[index];
    const QString title = QString::fromStdString(timer.title);
    const Chronel *current = snapshot->currentTimer();
    // Already running, by hand or by automatic advance: launching it again would give it back its
    // whole time.
    if (current != nullptr && current->id == timer.id && snapshot->transport.running) {
        return;
    }
    const std::int64_t now = _now();
    // A timer standing at zero without counting overtime is over, even if its transport still says
    // running, and does not hold the stage.
    const bool otherRuns = current != nullptr && snapshot->transport.running &&
                           models::kindHasTransport(current->kind) &&
                           (snapshot->transport.liveRemainingMs(now) > 0 || snapshot->countsOvertime());
    if (otherRuns) {
        // The running timer ends here as it would at zero: one that goes on to the next lets this
        // one in; one that stays (stops, hides, counts on) keeps the stage.
        const std::optional<models::EndAction> action = snapshot->endActionOf(*current);
        // The timer due on the clock takes the place of the next one: it is selected and waits,
        // and the running one stops.
        if (action == models::EndAction::selectNext) {
            logLine(lcEngine(), QStringLiteral("⏰ Début fixe: « %1 » sélectionné").arg(title));
            selectTimer(timer.id);
            return;
        }
        // An action left empty differs from startNext too, so a running timer without an end
        // action also keeps the stage.
        if (action != models::EndAction::startNext) {
            logLine(lcEngine(), QStringLiteral("⏰ Début fixe: « %1 » non lancé, « %2 » est en cours")
                                    .arg(title, QString::fromStdString(current->title)));
            return;
        }
    }
    logLine(lcEngine(), QStringLiteral("⏰ Début fixe: « %1 » lancé").arg(title));
    startTimer(timer.id);
}

void RoomStateNotifier::_startHeartbeat() {
    // Removed first, so that starting again gives one timer with a fresh interval rather than two.
    delete _heartbeatTimer.data();
    if (!_state->transport.running) {
        return;
    }
    _heartbeatTimer = new QTimer(this);
    _heartbeatTimer->setInterval(heartbeatMs);
    connect(_heartbeatTimer, &QTimer::timeout, this, &RoomStateNotifier::_sendHeartbeat);
    _heartbeatTimer->start();
    logDebug(lcEngine(), "💓 Heartbeat démarré (60s)");
}

void RoomStateNotifier::_stopHeartbeat() {
    delete _heartbeatTimer.data();
    logDebug(lcEngine(), "💓 Heartbeat arrêté");
}

void RoomStateNotifier::_sendHeartbeat() {
    // Some changes, such as clearAllTimers() or selectTimer(), stop the transport without stopping
    // this timer; its ticks then do nothing.
    if (!_state->transport.running) {
        return;
    }
    // The published state keeps the time left at the start of the run, so the log takes the value
    // brought up to now.
    const RoomState synchronized = getSynchronizedState();
    logDebug(lcEngine(),
             "💓 Heartbeat (local uniquement) - Timer: " + std::to_string(synchronized.transport.remainingMs) +
                 "ms, CurrentId: " + synchronized.currentId.value_or("null"));
}

} // namespace chronel::providers
