/*
 * Turns one UDP datagram into a timecode signal without keeping any state. A length and prefix
 * test runs first, then four raw bytes become the text, and the optional log line reuses that
 * text.
 */
#include "models/timecode/pro_dj_link_decoder.h"

#include "models/timecode/timecode_text.h"

#include <cstring>

namespace chronel::models {

namespace {
constexpr std::size_t minimumLength = 20;
constexpr char magic[4] = {'Q', 's', 'p', 't'};
} // namespace

DecodedDatagram decodeProDjLinkPacket(Datagram datagram, std::string_view sender, std::int64_t nowMs,
                                      DecoderLog log) {
    DecodedDatagram result;
    // The length is tested first, so neither memcmp nor the reads up to byte 19 can pass the end.
    if (datagram.size() < minimumLength || std::memcmp(datagram.data(), magic, sizeof magic) != 0) {
        return result;
    }
    // Bytes 1, 2, 3, 4 give "01:02:03:04". The rate and drop flag are constants, not read from the
    // datagram.
    result.signal =
        TimeCodeSignal{.type = TimeCodeType::proDjLink,
                       .tc = formatTimecode(datagram[16], datagram[17], datagram[18], datagram[19]),
                       .fps = FrameRate::fps25,
                       .drop = false,
                       .source = udpSource(proDjLinkPort, sender),
                       .timestamp = nowMs};
    if (log == DecoderLog::lines) {
        result.logLines.push_back("Pro DJ Link TC: " + result.signal->tc);
    }
    return result;
}

} // namespace chronel::models
