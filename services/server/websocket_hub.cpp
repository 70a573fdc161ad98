/*
 * Keeps two lists of displays, one for each message form, and sends every broadcast to one of
 * them. Sending only reports which displays failed; these are then removed and closed together, so
 * the lists stay unchanged while a broadcast walks through them.
 */
#include "services/server/websocket_hub.h"

#include "services/log.h"
#include "services/server/display_connection.h"
#include "services/server/state_json.h"
#include "services/server/websocket_frames.h"

#include <algorithm>

namespace chronel::services {

WebSocketHub::WebSocketHub(qint64 maxPendingBytes) : _maxPendingBytes(maxPendingBytes) {}

// A display already in either list is left where it is, even if another form is asked for;
// changing form means removing it first.
void WebSocketHub::addClient(DisplayConnection *display, Form form) {
    if (!contains(display)) {
        (form == Form::lean ? _leanDisplays : _displays).push_back(display);
    }
}

void WebSocketHub::removeClient(DisplayConnection *display) {
    std::erase(_displays, display);
    std::erase(_leanDisplays, display);
}

bool WebSocketHub::contains(const DisplayConnection *display) const {
    return std::find(_displays.begin(), _displays.end(), display) != _displays.end() ||
           std::find(_leanDisplays.begin(), _leanDisplays.end(), display) != _leanDisplays.end();
}

void WebSocketHub::broadcastState(std::string_view state) {
    broadcast(encodeStateMessage(state));
}

void WebSocketHub::broadcast(std::string_view message, Form form) {
    // Recorded before the check for an empty list, so the figure is updated even with no display
    // to send to. It counts the message without its frame header.
    _lastBroadcastBytes = static_cast<qint64>(message.size());
    const std::vector<DisplayConnection *> &displays = form == Form::lean ? _leanDisplays : _displays;
    if (displays.empty()) {
        return;
    }
    const QByteArray frame = websocket::frame(websocket::text, message);
    std::vector<DisplayConnection *> failed;
    for (DisplayConnection *display : displays) {
        if (!_sendOne(display, frame)) {
            failed.push_back(display);
        }
    }
    // After the loop: dropping a display must not change the list under it.
    _drop(failed);
}

bool WebSocketHub::send(DisplayConnection *display, std::string_view message) {
    if (_sendOne(display, websocket::frame(websocket::text, message))) {
        return true;
    }
    _drop({display});
    return false;
}

// The cap is inclusive: a backlog of exactly _maxPendingBytes is kept, one byte more fails. The
// frame has been handed over by then, so it counts towards the backlog.
bool WebSocketHub::_sendOne(DisplayConnection *display, const QByteArray &frame) const {
    // What the system does not take at once is the display's real backlog.
    return display->send(frame) && display->pendingBytes() <= _maxPendingBytes;
}

void WebSocketHub::_drop(const std::vector<DisplayConnection *> &displays) {
    // All of them leave the lists before the first is closed, so whatever a close sets off finds
    // none of them in the hub.
    for (DisplayConnection *display : displays) {
        removeClient(display);
    }
    for (DisplayConnection *display : displays) {
        // Read before closeNow(), which drops the queued data the figure measures. A display
        // dropped for a failed send alone is not logged as too slow.
        if (display->pendingBytes() > _maxPendingBytes) {
            logLine(lcServer(),
                    QStringLiteral("⚠️ Viewer déconnecté: plus de %1 octets en attente d'envoi")
                        .arg(_maxPendingBytes));
        }
        // The owner then forgets it; a display page reconnects by itself.
        display->closeNow();
    }
}

} // namespace chronel::services
