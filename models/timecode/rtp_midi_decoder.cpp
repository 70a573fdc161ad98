#include "models/timecode/rtp_midi_decoder.h"

#include "models/timecode/timecode_text.h"

namespace chronel::models {

namespace {
constexpr std::size_t rtpHeaderLength = 12;
constexpr std::size_t minimumLength = 16;
constexpr std::uint8_t quarterFrameStatus = 0xF1;
constexpr std::uint8_t payloadType = 97;
} // namespace

DecodedDatagram decodeRtpMidiPacket(Datagram datagram, std::string_view sender, std::int64_t nowMs,
                                    DecoderLog log) {
    const std::size_t n = datagram.size();
    if (n < minimumLength || (datagram[0] & 0xC0) != 0x80 || (datagram[1] & 0x7F) != payloadType) {
        return {};
    }
    // The last byte cannot start a quarter frame: its data byte would lie past the end.
    for (std::size_t i = rtpHeaderLength; i + 1 < n; ++i) {
        if (datagram[i] == quarterFrameStatus) {
            return decodeMtcQuarterFrame(datagram[i + 1], sender, nowMs, log);
        }
    }
    return {};
}

DecodedDatagram decodeMtcQuarterFrame(std::uint8_t data, std::string_view sender, std::int64_t nowMs,
                                      DecoderLog log) {
    DecodedDatagram result;
    result.signal = TimeCodeSignal{.type = TimeCodeType::rtpMidi,
                                   .tc = "00:00:00:00",
                                   .fps = FrameRate::fps25,
                                   .drop = false,
                                   .source = udpSource(rtpMidiPort, sender),
                                   .timestamp = nowMs};
    if (log == DecoderLog::lines) {
        result.logLines.push_back("RTP-MIDI MTC: Quarter Frame " + std::to_string((data >> 4) & 0x0F) +
                                  ", Data " + std::to_string(data & 0x0F));
    }
    return result;
}

} // namespace chronel::models
