#include "models/timecode/pro_dj_link_decoder.h"

#include "models/timecode/frame_count.h"
#include "models/timecode/timecode_text.h"

#include <cstring>

namespace chronel::models {

namespace {

// Every packet: the ten-byte magic, its type at 0x0a, the device name (0x0b, 20 bytes), then at
// 0x21 the device number and at 0x22 the length of what follows the header (two bytes, big-endian).
constexpr char magic[10] = {'Q', 's', 'p', 't', '1', 'W', 'm', 'J', 'O', 'L'};
constexpr std::size_t typeAt = 0x0a;
constexpr std::size_t deviceAt = 0x21;
constexpr std::size_t lengthAt = 0x22;
constexpr std::size_t headerLength = 0x24;
// The absolute position packet: track length in seconds at 0x24, the playhead in milliseconds at
// 0x28, then pitch and tempo, which the time does not need.
constexpr std::uint8_t absolutePosition = 0x0b;
constexpr std::size_t playheadAt = 0x28;

std::uint32_t read32(Datagram bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

} // namespace

DecodedDatagram decodeProDjLinkPacket(Datagram datagram, std::string_view sender, std::int64_t nowMs,
                                      const ProDjLinkChoice &choice, DecoderLog log) {
    DecodedDatagram result;
    const std::size_t n = datagram.size();
    if (n < playheadAt + 4 || std::memcmp(datagram.data(), magic, sizeof magic) != 0 ||
        datagram[typeAt] != absolutePosition ||
        headerLength + (std::size_t(datagram[lengthAt]) << 8 | datagram[lengthAt + 1]) != n ||
        datagram[deviceAt] != choice.player) {
        return result;
    }
    // At most 2^32 ms, some 1.3e8 frames: an int holds them, and the time wraps at 24 hours.
    const std::uint64_t playheadMs = read32(datagram, playheadAt);
    const std::uint64_t frames = choice.rate == FrameRate::fps2997
                                     ? playheadMs * 30 / 1001
                                     : playheadMs * nominalFramesPerSecond(choice.rate) / 1000;
    const bool drop = choice.rate == FrameRate::fps2997;
    const TimecodeValue time = addFrames({}, int(frames), choice.rate, drop);
    result.signal = TimeCodeSignal{.type = TimeCodeType::proDjLink,
                                   .tc = formatTimecode(time.hours, time.minutes, time.seconds, time.frames),
                                   .fps = choice.rate,
                                   .drop = drop,
                                   .source = udpSource(proDjLinkPort, sender),
                                   .timestamp = nowMs};
    if (log == DecoderLog::lines) {
        result.logLines.push_back("Pro DJ Link position du lecteur " + std::to_string(choice.player) + ": " +
                                  result.signal->tc);
    }
    return result;
}

} // namespace chronel::models
