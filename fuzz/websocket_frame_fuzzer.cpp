// Arbitrary bytes as what a display sends after its handshake: the frame reader gives the same
// messages and the same fault whether the bytes arrive whole or in pieces, and its UTF-8 check
// agrees with a plain decoder written from the standard's table.
#include "services/server/websocket_frames.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace chronel::services;

// Decodes code point by code point; false on anything but shortest forms of U+0000..U+10FFFF
// without surrogates.
bool referenceUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80, or a lead from 0xF8 up, matches no case and gets 0.
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        // Comes before the continuation bytes are read, so text[i + k] below stays inside the text
        // and a sequence cut off at the end is invalid.
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask drops the length bits. For 0xC3 0xA9 it is 0x7F >> 2 = 0x1F, which leaves 3;
        // the next byte then gives (3 << 6) | 0x29 = 0xE9.
        std::uint32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length, to refuse longer forms than needed: 0xC0 0x80 decodes to 0, below the
        // 0x80 that two bytes must reach.
        static constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

struct Run {
    std::vector<std::pair<int, QByteArray>> messages;
    quint16 fault = 0;
    bool operator==(const Run &) const = default;
};

// The piece must be at least 1, or the offset would never advance.
Run read(const QByteArray &bytes, qsizetype piece) {
    websocket::Reader reader(256);
    Run run;
    for (qsizetype offset = 0; offset < bytes.size(); offset += piece) {
        const QByteArray part = bytes.mid(offset, piece);
        // A false return ends the feeding, yet the fault code is still read below, so messages
        // delivered before a fault are compared together with it.
        if (!reader.feed(part.constData(), part.size(),
                         [&](websocket::Opcode opcode, const QByteArray &payload) {
                             run.messages.emplace_back(opcode, payload);
                         })) {
            break;
        }
    }
    run.fault = reader.faultCode();
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (websocket::isValidUtf8(text) != referenceUtf8(text)) {
        __builtin_trap();
    }
    const Run whole = read(bytes, std::max<qsizetype>(1, bytes.size()));
    // The first byte picks pieces of 1 to 13 bytes: 27 gives 1 + 27 % 13 = 2, which splits even a
    // frame's header across calls.
    const Run pieces = read(bytes, 1 + data[0] % 13);
    if (!(whole == pieces)) {
        __builtin_trap();
    }
    for (const auto &[opcode, payload] : whole.messages) {
        if ((opcode == websocket::text &&
             !websocket::isValidUtf8(std::string_view(payload.constData(), payload.size()))) ||
            payload.size() > 256) {
            __builtin_trap();
        }
    }
    // Takes the first 0 to 129 bytes as a close payload; 300 bytes of input give 40. The WebSocket
    // standard reserves 1005, 1006 and 1015 for local reporting, so an endpoint must not send them
    // in a close frame.
    const quint16 reply = websocket::closeReplyCode(bytes.left(bytes.size() % 130));
    if (reply == 1005 || reply == 1006 || reply == 1015) {
        __builtin_trap();
    }
    return 0;
}
