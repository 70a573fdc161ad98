/*
 * Follows the show and sends what its automations ask for: the actions of rules whose moment has
 * come, and a steady OSC feed of the show's values. Every state change and every end of the band
 * timer leads to _look, which compares the last moment seen with the present one, fires the events
 * between them, sets the band timer again and offers the feed a chance to send. The feed has a
 * second timer of its own, which repeats it even when nothing changed.
 */
#include "providers/automation_runner.h"

#include "models/automation/action_templates.h"
#include "models/display/time_text.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/automation/automation_sender.h"
#include "services/remote/osc_packet.h"

#include <algorithm>
#include <limits>

namespace chronel::providers {

namespace {

constexpr std::int64_t feedPeriodMs = 1000;

// QTimer takes an int. A wait of 0 becomes 1 ms, and one of 30 days (2592000000 ms) is cut to
// 2147483647; the timer then ends early and its handler works out the rest of the wait.
int timerMs(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 1, std::numeric_limits<int>::max()));
}

// How long until the feed's values move by themselves: the next whole second of the countdown or
// of the overtime; none while the timer stands.
std::optional<std::int64_t> msUntilFeedMoves(const models::RoomState &state, std::int64_t nowMs) {
    if (!state.transport.running) {
        return std::nullopt;
    }
    const std::int64_t remaining = state.transport.liveRemainingMs(nowMs);
    if (remaining > 0) {
        return models::msUntilCountdownChanges(remaining, state.currentTimer());
    }
    return state.countsOvertime()
               ? std::optional(models::msUntilOvertimeChanges(state.transport.liveOvertimeMs(nowMs)))
               : std::nullopt;
}

} // namespace

AutomationRunner::AutomationRunner(Container &container, QObject *parent)
    : QObject(parent), _container(container),
      _sender(std::make_unique<services::AutomationSender>(container.clock())) {
    // Both end once per start, since each wait is worked out afresh. Precise timing avoids the
    // drift of about 5 % that Qt allows its default timers.
    for (QTimer *timer : {&_nextBand, &_nextFeed}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&_nextBand, &QTimer::timeout, this, &AutomationRunner::_look);
    connect(&_nextFeed, &QTimer::timeout, this,
            [this] { _sendFeed(*_state, _container.clock().nowMs(), true); });
    RoomStateNotifier &engine = container.roomStateProvider();
    // _follow compares with _state and _look with _moment, so both are filled before the first
    // call. Starting from the present moment keeps events that the show had already passed from
    // firing at startup.
    _state = engine.state();
    _moment = models::showMomentOf(*_state, container.clock().nowMs());
    connect(&engine, &RoomStateNotifier::stateChanged, this, &AutomationRunner::_follow);
    _follow(_state);
}

AutomationRunner::~AutomationRunner() = default;

void AutomationRunner::_follow(const models::RoomStatePtr &state) {
    // The sender knows a rule by its place in the list, and in a new list the same number may
    // stand for another rule.
    if (state->automations != _state->automations) {
        _sender->forgetRules();
    }
    _state = state;
    _look();
}

void AutomationRunner::_look() {
    const models::RoomState &state = *_state;
    const std::int64_t now = _container.clock().nowMs();
    const models::ShowMoment moment = models::showMomentOf(state, now);
    const std::vector<models::AutomationTrigger> events = models::showEvents(_moment, moment);
    // Stored before anything fires, so a look started by a slot of fired() does not find the same
    // events again.
    _moment = moment;
    for (const models::AutomationTrigger trigger : events) {
        _fire(state, now, trigger);
    }
    // Set again on every look, because a pause, a new timer or an edited duration moves the next
    // band or removes it.
    if (const std::optional<std::int64_t> wait = models::msUntilNextBand(state, now)) {
        _nextBand.start(timerMs(*wait));
    } else {
        _nextBand.stop();
    }
    _sendFeed(state, now, false);
}

void AutomationRunner::_fire(const models::RoomState &state, std::int64_t nowMs,
                             models::AutomationTrigger trigger) {
    const std::vector<models::AutomationRule> &rules = state.automations->rules;
    // Built at the first rule that matches and shared by the others, so all actions of one event
    // carry the same values.
    std::optional<models::TemplateValues> values;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (!rules[i].enabled || rules[i].when != trigger) {
            continue;
        }
        if (!values) {
            values = models::templateValues(state, nowMs, trigger);
        }
        for (const models::AutomationAction &action : rules[i].actions) {
            _sender->send(static_cast<int>(i), action, *values);
        }
    }
    // Sent for every event, whether or not a rule matched it.
    emit fired(trigger);
}

void AutomationRunner::_sendFeed(const models::RoomState &state, std::int64_t nowMs, bool always) {
    const std::vector<models::OscFeedTarget> &targets = state.automations->feed;
    // Forgetting the last messages makes the feed go out at once when a target is added again,
    // even if the values have not moved.
    if (targets.empty()) {
        _nextFeed.stop();
        _lastFeed.clear();
        return;
    }
    std::vector<models::FeedMessage> messages = models::oscFeedMessages(state, nowMs);
    if (always || messages != _lastFeed) {
        for (const models::FeedMessage &message : messages) {
            const std::string datagram = services::encodeOscMessage(message.address, {message.value});
            for (const models::OscFeedTarget &target : targets) {
                _sender->sendDatagram(target.host, target.port, datagram);
            }
        }
        _lastFeed = std::move(messages);
        // Waits for the next visible change but at most one second: a change due in 400 ms gives
        // 400, a stopped timer gives 1000.
        _nextFeed.start(
            timerMs(std::min(feedPeriodMs, msUntilFeedMoves(state, nowMs).value_or(feedPeriodMs))));
    } else if (!_nextFeed.isActive()) {
        // A wait already under way is left alone, so frequent state changes cannot keep pushing
        // back the repeat.
        _nextFeed.start(timerMs(feedPeriodMs));
    }
}

} // namespace chronel::providers
