#pragma once

#include "models/timecode/decoded_datagram.h"
#include "models/timecode/mtc_assembler.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace chronel::models {

inline constexpr std::uint16_t rtpMidiPort = 5004;

// One MIDI message of a packet: its status byte (given even when the packet used running status)
// and its data bytes; for a SysEx message (F0), the bytes between F0 and F7.
struct MidiMessage {
    std::uint8_t status{};
    Datagram data{};
};

// An RTP-MIDI packet: RTP version 2, payload type 97, and the MIDI command section after the
// 12-byte header. The messages point into the datagram, which must outlive them.
struct RtpMidiPacket {
    std::uint16_t sequenceNumber{};
    std::uint32_t ssrc{};
    std::vector<MidiMessage> messages{};
};

// Reads the command section: its header (long length, journal, first delta time, phantom status),
// the delta times between commands, running status, real-time bytes between commands and
// complete SysEx messages; segmented SysEx is skipped and the recovery journal is not read. A
// command cut short ends the list with the messages before it. Empty for anything that is not
// an RTP-MIDI packet (too short, another version or payload type, a section longer than the
// datagram).
[[nodiscard]] std::optional<RtpMidiPacket> parseRtpMidiPacket(Datagram datagram);

// Feeds the MIDI Time Code messages of one RTP-MIDI datagram received on the port to the assembler,
// and gives the last time it produced as a signal of type rtpMidi. Anything that is not an RTP-MIDI
// packet is dropped without a line.
[[nodiscard]] DecodedDatagram decodeRtpMidiPacket(MtcAssembler &assembler, Datagram datagram,
                                                  std::uint16_t port, std::string_view sender,
                                                  std::int64_t nowMs, DecoderLog log = DecoderLog::lines);

} // namespace chronel::models
