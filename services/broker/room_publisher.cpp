/*
 * Turns room states into broker messages, either whole on a new connection or as differences
 * afterwards. _heldView is what subscribers have been told and _latestView the newest state seen;
 * changes are what separates them. While the client is backed up only _latestView moves on, and
 * the client's drained signal sends the difference later. _seq ties each changes message to the
 * retained state published after it.
 */
#include "services/broker/room_publisher.h"

#include "models/display/display_view.h"
#include "models/schedule/schedule_projection.h"
#include "services/broker/mqtt_client.h"
#include "services/server/local_time.h"
#include "services/server/show_json.h"
#include "services/server/state_json.h"

namespace chronel::services {

namespace {

QByteArray bytesOf(const std::string &text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

RoomPublisher::RoomPublisher(MqttClient &client, models::RoomTopics topics, QObject *parent)
    : QObject(parent), _client(client), _topics(std::move(topics)) {
    connect(&_client, &MqttClient::drained, this, [this] {
        if (_waiting && _latestView.is_object()) {
            // Cleared before publishing, because publish() can itself emit drained and come back
            // here.
            _waiting = false;
            const models::Json changes = models::takeDisplayChanges(_heldView, _latestView);
            if (!changes.empty()) {
                _client.publish(bytesOf(_topics.changes), bytesOf(encodeChangesMessage(changes, ++_seq)), 0,
                                false);
                _publishState(_latestUtcNow);
            }
        }
    });
}

models::Json RoomPublisher::_viewOf(const models::RoomState &state) {
    models::Json view = models::displayView(state);
    view["utc_offset_ms"] = localUtcOffsetMs(state.utcNow);
    return view;
}

void RoomPublisher::publishWhole(const models::RoomState &state) {
    _heldView = _viewOf(state);
    _latestView = _heldView;
    _latestUtcNow = state.utcNow;
    // The whole state covers whatever was waiting. _seq is not reset: after a state numbered 7 the
    // next changes message is 8.
    _waiting = false;
    _client.publish(bytesOf(_topics.presence), online, 1, true);
    _publishState(state.utcNow);
    _publishSchedule(state, true);
}

void RoomPublisher::publishChange(const models::RoomState &state) {
    // The views can stay behind while unconnected, since publishWhole() replaces them both on the
    // next connection.
    if (!_client.isConnected()) {
        return;
    }
    _latestView = _viewOf(state);
    _latestUtcNow = state.utcNow;
    if (_client.isBackedUp()) {
        _waiting = true;
        return;
    }
    const models::Json changes = models::takeDisplayChanges(_heldView, _latestView);
    if (!changes.empty()) {
        // The state that follows carries the same number: after changes 8 comes state 8, so a
        // subscriber starting from it expects 9 next.
        _client.publish(bytesOf(_topics.changes), bytesOf(encodeChangesMessage(changes, ++_seq)), 0, false);
        _publishState(state.utcNow);
    }
    _publishSchedule(state, false);
}

// Has to run before the client is closed: a goodbye cancels the will, so nothing else would
// replace the retained "online".
void RoomPublisher::publishOffline() {
    _client.publish(bytesOf(_topics.presence), offline, 1, true);
}

void RoomPublisher::_publishState(std::int64_t utcNow) {
    const std::string message =
        encodeStateMessage(models::dumpCompact(models::joiningView(_heldView, utcNow)), _seq);
    _client.publish(bytesOf(_topics.state), bytesOf(message), 1, true);
}

void RoomPublisher::_publishSchedule(const models::RoomState &state, bool always) {
    models::Json schedule = timerListJson(state);
    schedule["schedule"] = models::scheduleFiguresJson(state, state.utcNow, localUtcOffsetMs(state.utcNow));
    // The figures hold the time of the answer: the running order and the plan say whether it moved.
    std::string key =
        models::dumpCompact(schedule["timers"]) + models::dumpCompact(models::scheduleInputsJson(state));
    // With always set the comparison is skipped but the key is still stored, so an unchanged state
    // afterwards sends nothing.
    if (!always && key == _lastSchedule) {
        return;
    }
    _lastSchedule = std::move(key);
    _client.publish(bytesOf(_topics.schedule), bytesOf(models::dumpCompact(schedule)), 1, true);
}

} // namespace chronel::services
