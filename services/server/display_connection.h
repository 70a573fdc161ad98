#pragma once

#include "services/server/tcp_channel.h"
#include "services/server/websocket_frames.h"

#include <QByteArray>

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
// answered and a close is returned. Small on purpose: a show may have a thousand of them.
class DisplayConnection : public TcpChannel {
    Q_OBJECT
public:
    // The events' receiver must outlive the connection.
    DisplayConnection(int descriptor, qint64 maxIncomingMessageBytes, DisplayEvents &events,
                      QObject *parent = nullptr);

    // Hands one encoded frame over; false when the connection is gone.
    bool send(const QByteArray &frame) { return write(frame); }
    // Sends a close frame and ends the connection.
    void close(quint16 code);
    // Reads the bytes that came right behind the handshake.
    void readEarly(const QByteArray &bytes);

protected:
    void onReadable() override;
    void onClosed() override;

private:
    void _read(const char *data, qsizetype size);

    websocket::Reader _reader;
    DisplayEvents &_events;
};

} // namespace chronel::services
