#pragma once

#include <QByteArray>

#include <functional>
#include <string_view>

namespace chronel::services {

// The WebSocket frames (RFC 6455) the server needs: its own, unmasked and whole, and a reader of
// the displays' frames that never holds more than one message of the allowed size.
namespace websocket {

enum Opcode : quint8 { continuation = 0x0, text = 0x1, binary = 0x2, close = 0x8, ping = 0x9, pong = 0xA };

enum CloseCode : quint16 {
    normalClosure = 1000,
    protocolError = 1002,
    invalidPayload = 1007,
    policyViolation = 1008,
    messageTooBig = 1009,
};

// One final frame holding the payload.
[[nodiscard]] QByteArray frame(Opcode opcode, std::string_view payload);
// A close frame with its code.
[[nodiscard]] QByteArray closeFrame(quint16 code);
// The code a peer's close frame is answered with: its own code when an endpoint may send it
// (1000-1003, 1007-1011, 3000-4999), 1000 for a close without a code, 1002 for a one-byte payload or
// a code no endpoint may send (1005, 1006 and 1015 among them), 1007 for a reason that is not UTF-8.
[[nodiscard]] quint16 closeReplyCode(const QByteArray &payload);
// The Sec-WebSocket-Accept value for a Sec-WebSocket-Key.
[[nodiscard]] QByteArray acceptKey(const QByteArray &key);
[[nodiscard]] bool isValidUtf8(std::string_view text);

// Reads a client's frames as they arrive, in any pieces.
class Reader {
public:
    // A whole message (text or binary) or a control frame, with its payload unmasked.
    using Handler = std::function<void(Opcode, const QByteArray &)>;

    explicit Reader(qint64 maxMessageBytes) : _maxMessageBytes(maxMessageBytes) {}

    // Reads the bytes and calls the handler for every complete message or control frame; false on
    // a fault of the peer (see faultCode). Nothing is read after a close frame or a fault.
    [[nodiscard]] bool feed(const char *data, qsizetype size, const Handler &handler);
    [[nodiscard]] quint16 faultCode() const { return _faultCode; }

private:
    // Reads frames from the bytes; the number of bytes used, or -1 on a fault.
    qsizetype _readFrames(const char *data, qsizetype size, const Handler &handler);
    bool _fail(quint16 code);

    qint64 _maxMessageBytes;
    QByteArray _partial;
    QByteArray _message;
    Opcode _messageOpcode = continuation;
    quint16 _faultCode = 0;
    bool _closed = false;
};

} // namespace websocket

} // namespace chronel::services
