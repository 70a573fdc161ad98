#pragma once

#include "models/timecode/apple_midi_session.h"
#include "models/timecode/decoded_datagram.h"
#include "models/timecode/mtc_assembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace chronel::models {

// MIDI Time Code over a network MIDI session: the session answers on both ports, and only the
// MIDI of its peer (address, data port and SSRC), from the accepted invitation to the end or the
// time-out, reaches the assembler. Every other datagram that is no session command is dropped and
// counted: a second initiator, a stray sender, RTP-MIDI with no session at all.
class NetworkMidiInput {
public:
    NetworkMidiInput(std::uint32_t ownSsrc, std::string ownName);

    struct Outcome {
        std::vector<std::uint8_t> reply{};   // to the sender, on the port it came in on; empty: none
        std::vector<std::string> logLines{}; // the session's events
        DecodedDatagram decoded{};           // the time, with its detail lines
        bool sessionChanged = false;         // opened, closed or changed peer
    };

    [[nodiscard]] Outcome receive(AppleMidiPort port, Datagram datagram, const Endpoint &from,
                                  std::int64_t nowMs, DecoderLog log = DecoderLog::lines);
    // Ends a session whose peer has been silent too long; true when it ended one.
    bool expire(std::int64_t nowMs);
    // The time stopped: quarter frames that come back later need their eight pieces again.
    void resetTime() { _assembler.reset(); }

    [[nodiscard]] const AppleMidiSession &session() const { return _session; }
    // The datagrams dropped as not the session's, since construction.
    [[nodiscard]] std::uint64_t droppedCount() const { return _dropped; }

private:
    AppleMidiSession _session;
    MtcAssembler _assembler;
    std::uint64_t _dropped = 0;
};

} // namespace chronel::models
