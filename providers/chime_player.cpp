/*
 * Rings the show's chimes from two sources. The automation runner's fired signal brings orange,
 * red and zero, while overtime minutes are counted here, on each state change and on a single shot
 * that _lookAtOvertime sets again for the next minute. Both ways end in _play, which makes the
 * samples at the show's volume.
 */
#include "providers/chime_player.h"

#include "models/automation/show_events.h"
#include "providers/app_settings_provider.h"
#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/sound/chime_output.h"

#include <algorithm>
#include <limits>

namespace chronel::providers {

ChimePlayer::ChimePlayer(Container &container, QObject *parent)
    : QObject(parent), _container(container), _output(std::make_unique<services::ChimeOutput>()) {
    _nextMinute.setSingleShot(true);
    _nextMinute.setTimerType(Qt::PreciseTimer);
    connect(&_nextMinute, &QTimer::timeout, this, &ChimePlayer::_lookAtOvertime);
    AppSettingsNotifier &settings = container.appSettingsProvider();
    // Set by hand once, since stateChanged only tells of later changes.
    _output->setDevice(QByteArray::fromStdString(settings.state().soundOutput));
    connect(&settings, &AppSettingsNotifier::stateChanged, this, [this](const models::AppSettings &state) {
        _output->setDevice(QByteArray::fromStdString(state.soundOutput));
    });
    connect(&container.automationRunnerProvider(), &AutomationRunner::fired, this, &ChimePlayer::_onMoment);
    RoomStateNotifier &engine = container.roomStateProvider();
    _state = engine.state();
    const models::RoomState &state = *_state;
    // The count is taken before the first _follow, so minutes already gone do not ring: a player
    // created 3 minutes into overtime first rings at the fourth.
    _timerId = state.currentId;
    _overtimeMinutes = models::overtimeMinutesOf(state, container.clock().nowMs());
    connect(&engine, &RoomStateNotifier::stateChanged, this, &ChimePlayer::_follow);
    _follow(_state);
}

ChimePlayer::~ChimePlayer() = default;

void ChimePlayer::test() {
    _play(models::Chime::zero);
}

void ChimePlayer::_onMoment(models::AutomationTrigger trigger) {
    // Read at the moment itself, so a chime switched off just before stays silent. Other triggers
    // match no branch and ring nothing.
    const models::ShowSounds &sounds = _container.roomStateProvider().state()->sounds;
    if (trigger == models::AutomationTrigger::warning && sounds.warning) {
        _play(models::Chime::warning);
    } else if (trigger == models::AutomationTrigger::danger && sounds.danger) {
        _play(models::Chime::danger);
    } else if (trigger == models::AutomationTrigger::zero && sounds.zero) {
        _play(models::Chime::zero);
    }
}

void ChimePlayer::_follow(const models::RoomStatePtr &state) {
    _state = state;
    _lookAtOvertime();
}

void ChimePlayer::_lookAtOvertime() {
    const models::RoomState &state = *_state;
    const std::int64_t now = _container.clock().nowMs();
    const std::int64_t minutes = models::overtimeMinutesOf(state, now);
    // A change of timer only sets a new count, as the old timer's minutes say nothing about the
    // new one.
    const bool sameTimer = state.currentId == _timerId;
    // Rings once per look, however many minutes have passed: going from 1 to 4 gives one chime.
    if (sameTimer && minutes > _overtimeMinutes && state.sounds.overtimeMinute) {
        _play(models::Chime::overtimeMinute);
    }
    // Updated even when nothing rang, so that switching the sound on does not ring for a past
    // minute, and a count that went down can ring again as it climbs.
    _timerId = state.currentId;
    _overtimeMinutes = minutes;
    if (const std::optional<std::int64_t> wait = models::msUntilNextOvertimeMinute(state, now)) {
        // At least 1 ms, so a wait of 0 cannot spin the event loop, and at most what QTimer's int
        // holds, about 24.8 days; a longer wait is worked out again when the shot fires.
        _nextMinute.start(
            static_cast<int>(std::clamp<std::int64_t>(*wait, 1, std::numeric_limits<int>::max())));
    } else {
        _nextMinute.stop();
    }
}

void ChimePlayer::_play(models::Chime chime) {
    _output->play(models::chimeSamples(chime, _container.roomStateProvider().state()->sounds.volume));
    emit played(chime);
}

} // namespace chronel::providers
