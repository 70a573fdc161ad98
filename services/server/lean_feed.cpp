#include "services/server/lean_feed.h"

#include "models/display/display_view.h"
#include "services/server/local_time.h"
#include "services/server/state_json.h"
#include "services/server/websocket_hub.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace chronel::services {

LeanFeed::LeanFeed(WebSocketHub &hub) : _hub(hub) {
    _timecodeStall.setSingleShot(true);
    _timecodeStall.setTimerType(Qt::PreciseTimer);
    QObject::connect(&_timecodeStall, &QTimer::timeout, &_timecodeStall, [this] { _onTimecodeStalled(); });
}

void LeanFeed::sendWhole(DisplayConnection *display, const models::RoomState &state) {
    _watchTimecode(state.timecode ? state.timecode->toJson() : models::Json(nullptr));
    if (_hub.leanCount() == 1 || !_heldView.is_object()) {
        // The first lean display: what it holds from now on is this state, its source as stopped
        // as the feed knows it to be.
        _heldView = _viewOf(state);
        if (_timecodeStopped && _heldView["timecode"].is_object()) {
            _heldView["timecode"]["stopped"] = true;
        }
    }
    _hub.send(display, encodeStateMessage(models::dumpCompact(models::joiningView(_heldView, state.utcNow)),
                                          _viewSeq));
}

void LeanFeed::broadcast(const models::RoomState &state) {
    models::Json view = _viewOf(state);
    _watchTimecode(view["timecode"]);
    // The same frame taken again is no new frame: a stopped source stays stopped.
    if (_timecodeStopped) {
        view["timecode"]["stopped"] = true;
    }
    _sendChanges(view);
}

models::Json LeanFeed::_viewOf(const models::RoomState &state) {
    models::Json view = models::displayView(state);
    // The show's times of day are the server's, whatever the zone of the device showing them.
    view["utc_offset_ms"] = localUtcOffsetMs(state.utcNow);
    // Moves with every edit of the show, so a page that lists the running order (the operator's)
    // knows at once to read it again, even when nothing a display shows changed.
    view["revision"] = state.revisions.show;
    return view;
}

void LeanFeed::_watchTimecode(const models::Json &timecode) {
    if (timecode.is_object() && timecode != _lastTimecode) {
        _lastTimecode = timecode;
        _timecodeStopped = false;
        // A source that stops sends nothing more: two frames' time without a frame is a stop.
        const QString rate = QString::fromStdString(timecode.value("fps", std::string("25")));
        const double fps = std::max(1.0, rate.toDouble());
        _timecodeStall.start(static_cast<int>(std::ceil(2000.0 / fps)));
    } else if (timecode.is_null()) {
        _lastTimecode = nullptr;
        _timecodeStopped = false;
        _timecodeStall.stop();
    }
}

void LeanFeed::_sendChanges(const models::Json &view) {
    const models::Json changes = models::takeDisplayChanges(_heldView, view);
    if (!changes.empty()) {
        _hub.broadcast(encodeChangesMessage(changes, ++_viewSeq), WebSocketHub::Form::lean);
    }
}

void LeanFeed::_onTimecodeStalled() {
    if (_hub.leanCount() == 0 || !_lastTimecode.is_object() || !_heldView.is_object()) {
        return;
    }
    _timecodeStopped = true;
    models::Json stopped = _lastTimecode;
    stopped["stopped"] = true;
    models::Json view = _heldView;
    view["timecode"] = std::move(stopped);
    _sendChanges(view);
}

} // namespace chronel::services
