/*
 * Encodes the server's outgoing frames and decodes the masked frames of a client. Bytes enter
 * through feed, which keeps an incomplete frame in _partial and lets _readFrames parse the rest.
 * There, the fragments of a message gather in _message until the final one, while control frames
 * go straight to the handler. A fault goes through _fail, which records the close code for
 * faultCode and ends the reading. A close payload given to the handler can be passed to
 * closeReplyCode, and the code it returns to closeFrame.
 */
#include "services/server/websocket_frames.h"

#include <QCryptographicHash>

namespace chronel::services::websocket {

// The header takes the shortest of three length forms: 5 bytes give the single byte 5, 300 bytes
// give 126, 0x01, 0x2C, and 65536 bytes give 127 and eight bytes, highest first.
QByteArray frame(Opcode opcode, std::string_view payload) {
    const auto size = static_cast<quint64>(payload.size());
    QByteArray bytes;
    // Ten is the longest header: two bytes and a 64-bit length.
    bytes.reserve(static_cast<qsizetype>(size) + 10);
    // 0x80 marks the frame as final, so a text frame begins with 0x81.
    bytes.append(static_cast<char>(0x80 | opcode));
    if (size < 126) {
        bytes.append(static_cast<char>(size));
    } else if (size < 65536) {
        bytes.append(static_cast<char>(126));
        bytes.append(static_cast<char>(size >> 8));
        bytes.append(static_cast<char>(size & 0xff));
    } else {
        bytes.append(static_cast<char>(127));
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((size >> shift) & 0xff));
        }
    }
    bytes.append(payload.data(), static_cast<qsizetype>(payload.size()));
    return bytes;
}

QByteArray closeFrame(quint16 code) {
    // The code goes highest byte first: 1000 is 0x03E8, so the payload is 0x03, 0xE8.
    const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    // The length is given because the payload has no terminator and either byte may be zero.
    return frame(close, std::string_view(payload, 2));
}

quint16 closeReplyCode(const QByteArray &payload) {
    if (payload.isEmpty()) {
        return normalClosure;
    }
    if (payload.size() == 1) {
        return protocolError;
    }
    // Without the unsigned casts a byte such as 0xE8 could be sign-extended and fill the high bits
    // of the code.
    const auto code = static_cast<quint16>((static_cast<unsigned char>(payload[0]) << 8) |
                                           static_cast<unsigned char>(payload[1]));
    const bool sendable =
        (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
    if (!sendable) {
        return protocolError;
    }
    // The reason starts after the two code bytes. With no reason the view is empty, which counts
    // as valid.
    if (!isValidUtf8(
            std::string_view(payload.constData() + 2, static_cast<std::size_t>(payload.size() - 2)))) {
        return invalidPayload;
    }
    return code;
}

QByteArray acceptKey(const QByteArray &key) {
    // RFC 6455 fixes this suffix. The key is hashed as the text received, not base64-decoded
    // first, and the 20-byte digest becomes 28 characters.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

// Walks the text one character at a time. The lead byte sets the length and the range of the
// second byte, which is where overlong forms, surrogates and values above U+10FFFF show. ED A0 80
// would be U+D800: the lead ED lowers high to 0x9F, so A0 is refused.
bool isValidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test must come first: it keeps byte(i + 1) inside the text when a character
        // is cut short at the end.
        if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Returns false in every case, so callers can turn it into their own failure value. Clearing
// _partial may free the bytes _readFrames is parsing, so a caller must return at once without
// touching its data pointer.
bool Reader::_fail(quint16 code) {
    _faultCode = code;
    _partial.clear();
    _message.clear();
    return false;
}

bool Reader::feed(const char *data, qsizetype size, const Handler &handler) {
    // After a close, further bytes are ignored and still give true. After a fault, each call gives
    // false again.
    if (_faultCode != 0 || _closed) {
        return _faultCode == 0;
    }
    // With nothing left over, the caller's bytes are parsed in place and just the unfinished tail
    // is copied.
    if (_partial.isEmpty()) {
        const qsizetype used = _readFrames(data, size, handler);
        if (used < 0) {
            return false;
        }
        if (!_closed) {
            _partial.append(data + used, size - used);
        }
        return true;
    }
    // The new bytes may complete the frame already begun, so both parts must be contiguous before
    // parsing.
    _partial.append(data, size);
    const qsizetype used = _readFrames(_partial.constData(), _partial.size(), handler);
    if (used < 0) {
        return false;
    }
    _partial.remove(0, used);
    return true;
}

qsizetype Reader::_readFrames(const char *data, qsizetype size, const Handler &handler) {
    const auto at = [data](qsizetype i) { return static_cast<unsigned char>(data[i]); };
    qsizetype offset = 0;
    // A break below leaves offset at the start of the incomplete frame, so its header is parsed
    // again once more bytes have come.
    while (!_closed && size - offset >= 2) {
        const unsigned char first = at(offset);
        const unsigned char second = at(offset + 1);
        const bool final = (first & 0x80) != 0;
        const auto opcode = static_cast<Opcode>(first & 0x0f);
        // No extension is agreed, and every client frame is masked.
        if ((first & 0x70) != 0 || (second & 0x80) == 0) {
            // _fail returns false, so this records the code and gives -1.
            return _fail(protocolError) ? 0 : -1;
        }
        qsizetype header = 2;
        quint64 length = second & 0x7f;
        if (length == 126) {
            if (size - offset < 4) {
                break;
            }
            length = (quint64(at(offset + 2)) << 8) | at(offset + 3);
            header = 4;
        } else if (length == 127) {
            if (size - offset < 10) {
                break;
            }
            length = 0;
            for (int i = 2; i < 10; ++i) {
                length = (length << 8) | at(offset + i);
            }
            header = 10;
            // The most significant bit of a 64-bit length must be 0.
            if ((length >> 63) != 0) {
                return _fail(protocolError) ? 0 : -1;
            }
        }
        const bool control = (opcode & 0x8) != 0;
        // A control frame must be final, at most 125 bytes long and of a known kind. A data frame
        // must have one of the three known opcodes.
        if (control ? (!final || length > 125 || (opcode != close && opcode != ping && opcode != pong))
                    : (opcode != continuation && opcode != text && opcode != binary)) {
            return _fail(protocolError) ? 0 : -1;
        }
        // Judged on the announced length, before any of a large payload is held.
        if (length > static_cast<quint64>(_maxMessageBytes) ||
            (!control && opcode == continuation &&
             static_cast<quint64>(_message.size()) + length > static_cast<quint64>(_maxMessageBytes))) {
            return _fail(messageTooBig) ? 0 : -1;
        }
        // The 4 is the masking key: a two-byte payload with a short header takes 2 + 4 + 2 = 8
        // bytes.
        const qsizetype total = header + 4 + static_cast<qsizetype>(length);
        if (size - offset < total) {
            break;
        }
        const unsigned char *mask = reinterpret_cast<const unsigned char *>(data + offset + header);
        // Unmasking works on a copy, so the caller's bytes stay unchanged.
        QByteArray payload(data + offset + header + 4, static_cast<qsizetype>(length));
        for (qsizetype i = 0; i < payload.size(); ++i) {
            payload[i] = static_cast<char>(static_cast<unsigned char>(payload[i]) ^ mask[i % 4]);
        }
        offset += total;

        // Control frames may come between the fragments of a message, so this branch leaves
        // _message and _messageOpcode alone.
        if (control) {
            if (opcode == close) {
                _closed = true;
            }
            handler(opcode, payload);
            continue;
        }
        if (opcode == continuation) {
            // In _messageOpcode, continuation means that no message is open. A continuation frame
            // then has nothing to extend, and a new text or binary frame is refused while a
            // message is open.
            if (_messageOpcode == continuation) {
                return _fail(protocolError) ? 0 : -1;
            }
            _message.append(payload);
        } else {
            if (_messageOpcode != continuation) {
                return _fail(protocolError) ? 0 : -1;
            }
            _messageOpcode = opcode;
            _message = std::move(payload);
        }
        if (final) {
            // The message is taken out and the state reset before the handler runs, so the next
            // data frame starts afresh.
            const Opcode kind = _messageOpcode;
            const QByteArray message = std::move(_message);
            _message.clear();
            _messageOpcode = continuation;
            // Text is checked once whole, because a fragment may end in the middle of a character.
            if (kind == text && !isValidUtf8(std::string_view(message.constData(), message.size()))) {
                return _fail(invalidPayload) ? 0 : -1;
            }
            handler(kind, message);
        }
    }
    return offset;
}

} // namespace chronel::services::websocket
