#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <string_view>

namespace chronel::models {

inline constexpr std::uint16_t proDjLinkPort = 50001;

// Reads the time at bytes 16 to 19 (hours, minutes, seconds, frames) of a datagram of at least 20
// bytes that starts with "Qspt". Anything else is dropped without a line.
[[nodiscard]] DecodedDatagram decodeProDjLinkPacket(Datagram datagram, std::string_view sender,
                                                    std::int64_t nowMs, DecoderLog log = DecoderLog::lines);

} // namespace chronel::models
