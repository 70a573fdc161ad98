/*
 * Runs received bytes, whether left over from the handshake or read from the socket, through one
 * frame reader that calls back for each message. Text and binary messages go to the events
 * receiver, while pings and closes are answered here. The channel's drained callback releases a
 * held ping, and its closed callback tells the receiver.
 */
#include "services/server/display_connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace chronel::services {

DisplayConnection::DisplayConnection(int descriptor, qint64 maxIncomingMessageBytes, qint64 maxPendingBytes,
                                     DisplayEvents &events, QObject *parent)
    : TcpChannel(descriptor, parent), _reader(maxIncomingMessageBytes), _maxPendingBytes(maxPendingBytes),
      _events(events) {
    // A state goes out the moment it is sent, not when the previous one is acknowledged.
    const int one = 1;
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void DisplayConnection::close(quint16 code) {
    // The close frame is written first, so that it is among what closeAfterSent lets go out.
    write(websocket::closeFrame(code));
    closeAfterSent();
}

void DisplayConnection::readEarly(const QByteArray &bytes) {
    if (!bytes.isEmpty()) {
        _read(bytes.constData(), bytes.size());
    }
}

void DisplayConnection::onReadable() {
    // One thread: one buffer serves every display.
    static char buffer[64 * 1024];
    const qint64 size = receive(buffer, sizeof buffer);
    if (size > 0) {
        _read(buffer, size);
    }
}

void DisplayConnection::_read(const char *data, qsizetype size) {
    const bool ok = _reader.feed(data, size, [this](websocket::Opcode opcode, const QByteArray &payload) {
        switch (opcode) {
        case websocket::text:
            _events.onDisplayText(*this, payload);
            break;
        case websocket::binary:
            _events.onDisplayBinary(*this);
            break;
        case websocket::ping:
            _answerPing(payload);
            break;
        case websocket::close:
            // The peer's code is returned when it may be, a protocol error otherwise.
            close(websocket::closeReplyCode(payload));
            break;
        default:
            break;
        }
    });
    if (!ok) {
        close(_reader.faultCode());
    }
}

void DisplayConnection::_answerPing(const QByteArray &payload) {
    if (pendingBytes() > 0) {
        // A newer ping replaces the held one: if A, B and C arrive while bytes wait, only C gets a
        // pong.
        _heldPing = payload;
        return;
    }
    write(websocket::frame(websocket::pong, std::string_view(payload.constData(), payload.size())));
    // Checked after the write, since the pong itself may be what stays unsent.
    if (pendingBytes() > _maxPendingBytes) {
        closeNow();
    }
}

void DisplayConnection::onDrained() {
    if (_heldPing) {
        // Taken out and cleared before answering, because _answerPing may hold it again; a reset
        // afterwards would lose it.
        const QByteArray payload = std::move(*_heldPing);
        _heldPing.reset();
        _answerPing(payload);
    }
}

void DisplayConnection::onClosed() {
    _events.onDisplayClosed(*this);
}

} // namespace chronel::services
