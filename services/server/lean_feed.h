#pragma once

#include "models/json_read.h"
#include "models/room_state.h"

#include <QTimer>

#include <cstdint>

namespace chronel::services {

class DisplayConnection;
class WebSocketHub;

// What the lean displays (the project's own page) are sent: the whole state when one connects or
// asks again, then only what changed in the display view they hold, each change numbered one
// after the last. A timecode source that stops sends nothing more, so the feed marks the timecode
// stopped once no new frame came for two frames' time. Lives on the main thread.
class LeanFeed {
public:
    // The hub is not owned and must outlive the feed.
    explicit LeanFeed(WebSocketHub &hub);

    // The view the lean displays hold (not the running order), with the time of sending, to one lean
    // display of the hub, numbered as the last change sent.
    void sendWhole(DisplayConnection *display, const models::RoomState &state);
    // Sends the lean displays what changed from what they hold, if anything.
    void broadcast(const models::RoomState &state);

private:
    // The display view of a state, with the server's offset from UTC ("utc_offset_ms").
    static models::Json _viewOf(const models::RoomState &state);
    // Each new timecode frame arms the stop.
    void _watchTimecode(const models::Json &timecode);
    void _onTimecodeStalled();
    void _sendChanges(const models::Json &view);

    WebSocketHub &_hub;
    // The display view as the lean displays hold it, and the number of the last change sent.
    models::Json _heldView;
    std::uint64_t _viewSeq = 0;
    models::Json _lastTimecode;
    bool _timecodeStopped = false;
    QTimer _timecodeStall;
};

} // namespace chronel::services
