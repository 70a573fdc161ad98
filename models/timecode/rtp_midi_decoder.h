#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <string_view>

namespace chronel::models {

inline constexpr std::uint16_t rtpMidiPort = 5004;

// Signals that MIDI Time Code is arriving: an RTP version 2 datagram of payload type 97 and at
// least 16 bytes whose bytes from 12 on hold a quarter-frame status byte (0xF1) followed by its
// data byte. Only the first quarter frame counts; the time itself is not assembled. Anything else
// is dropped without a line.
[[nodiscard]] DecodedDatagram decodeRtpMidiPacket(Datagram datagram, std::string_view sender,
                                                  std::int64_t nowMs, DecoderLog log = DecoderLog::lines);

// One quarter-frame message, given its data byte.
[[nodiscard]] DecodedDatagram decodeMtcQuarterFrame(std::uint8_t data, std::string_view sender,
                                                    std::int64_t nowMs, DecoderLog log = DecoderLog::lines);

} // namespace chronel::models
