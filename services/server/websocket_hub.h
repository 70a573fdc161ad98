#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::services {

class DisplayConnection;

// The open display connections, in the order they came, and the sending to them. A message is
// framed once and the same bytes are handed to every display. A display takes the whole state at
// every change, or (a lean display, the project's own page) only what changed. A display that cannot take
// what is sent (its connection is gone, or its unsent data passes the cap because it reads too slowly or not
// at all) is dropped and disconnected; the others are never held back. Does not own the connections. Lives on
// the main thread.
class WebSocketHub {
public:
    explicit WebSocketHub(qint64 maxPendingBytes);

    enum class Form { whole, lean };

    void addClient(DisplayConnection *display, Form form = Form::whole);
    // Removing an unknown display does nothing.
    void removeClient(DisplayConnection *display);
    [[nodiscard]] bool contains(const DisplayConnection *display) const;
    [[nodiscard]] std::size_t size() const { return _displays.size() + _leanDisplays.size(); }
    [[nodiscard]] std::size_t leanCount() const { return _leanDisplays.size(); }

    // Sends one encoded message to every display taking that form.
    void broadcast(std::string_view message, Form form = Form::whole);
    // broadcast of {"type": "state", "data": state}, the state already encoded, to the displays
    // that take whole states.
    void broadcastState(std::string_view state);

    // Sends to one display, which need not be in the hub; false when it was dropped.
    bool send(DisplayConnection *display, std::string_view message);

    // UTF-8 size of the last broadcast message, for the figures of the benchmark.
    [[nodiscard]] qint64 lastBroadcastBytes() const { return _lastBroadcastBytes; }

private:
    // Sends without dropping; false when the display must go.
    [[nodiscard]] bool _sendOne(DisplayConnection *display, const QByteArray &frame) const;
    void _drop(const std::vector<DisplayConnection *> &displays);

    qint64 _maxPendingBytes;
    std::vector<DisplayConnection *> _displays;
    std::vector<DisplayConnection *> _leanDisplays;
    qint64 _lastBroadcastBytes = 0;
};

} // namespace chronel::services
