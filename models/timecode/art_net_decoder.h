#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <string_view>

namespace chronel::models {

inline constexpr std::uint16_t artNetPort = 6454;
inline constexpr std::uint16_t artNetOpTimeCode = 0x9700;

// Decodes an Art-Net OpTimeCode datagram received on artNetPort from sender at nowMs. Every other
// datagram gives no signal and a line saying why (short or foreign header, other OpCode).
[[nodiscard]] DecodedDatagram decodeArtNetPacket(Datagram datagram, std::string_view sender,
                                                 std::int64_t nowMs, DecoderLog log = DecoderLog::lines);

// The frame rate of a rate text: "24", "25", "29.97", "30"; any other text gives fps25.
[[nodiscard]] FrameRate frameRateFromText(std::string_view rateText);

} // namespace chronel::models
