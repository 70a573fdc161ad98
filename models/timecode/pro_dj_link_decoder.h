#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <string_view>

namespace chronel::models {

inline constexpr std::uint16_t proDjLinkPort = 50001;

// Which player's position becomes the show's time, and at what rate it is counted.
struct ProDjLinkChoice {
    int player{1}; // the device number the player shows, 1 to 6
    FrameRate rate{FrameRate::fps25};
};

// Reads the playhead of the absolute position packet (type 0x0b) that the newest players send on
// proDjLinkPort about thirty times a second while a track is loaded: the track's position, in
// milliseconds, as a timecode at the chosen rate (29.97 counted in drop frame). Only the chosen
// player's packets give a time. Every other datagram gives none and no line: another type (beats,
// channels on air), another magic, or a length that is not the one the packet announces.
[[nodiscard]] DecodedDatagram decodeProDjLinkPacket(Datagram datagram, std::string_view sender,
                                                    std::int64_t nowMs, const ProDjLinkChoice &choice,
                                                    DecoderLog log = DecoderLog::lines);

} // namespace chronel::models
