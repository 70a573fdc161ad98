#pragma once

#include "services/server/tcp_channel.h"
#include "services/server/websocket_frames.h"

#include <QByteArray>

#include <optional>

namespace chronel::services {

class DisplayConnection;

// What the server hears from its displays.
class DisplayEvents {
public:
    virtual void onDisplayText(DisplayConnection &display, const QByteArray &text) = 0;
    virtual void onDisplayBinary(DisplayConnection &display) = 0;
    virtual void onDisplayClosed(DisplayConnection &display) = 0;

protected:
    ~DisplayEvents() = default;
};

// One display after its WebSocket handshake: the server's frames go out as they are given (the
// same bytes for every display), the display's frames are read within the size limit, pings are
// answered and a close is returned. While something waits to be sent, only the latest ping is
// answered, once the rest has gone, so a display that pings and never reads holds one pong here;
// past the cap on unsent bytes the connection closes. Small on purpose: a show may have a thousand
// of them.
class DisplayConnection : public TcpChannel {
    Q_OBJECT
public:
    // The events' receiver must outlive the connection.
    DisplayConnection(int descriptor, qint64 maxIncomingMessageBytes, qint64 maxPendingBytes,
                      DisplayEvents &events, QObject *parent = nullptr);

    // Hands one encoded frame over; false when the connection is gone.
    bool send(const QByteArray &frame) { return write(frame); }
    // Sends a close frame and ends the connection.
    void close(quint16 code);
    // Reads the bytes that came right behind the handshake.
    void readEarly(const QByteArray &bytes);

protected:
    void onReadable() override;
    void onDrained() override;
    void onClosed() override;

private:
    void _read(const char *data, qsizetype size);
    void _answerPing(const QByteArray &payload);

    websocket::Reader _reader;
    qint64 _maxPendingBytes;
    DisplayEvents &_events;
    // The latest ping, answered once what waits to be sent has gone.
    std::optional<QByteArray> _heldPing;
};

} // namespace chronel::services
