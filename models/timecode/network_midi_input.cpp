/*
 * Lets the session judge each datagram first, so that only its peer's MIDI on the data port
 * reaches the assembler. The assembler's pieces belong to one session: they are cleared when it
 * closes, by a command or by time-out.
 */
#include "models/timecode/network_midi_input.h"

#include "models/timecode/rtp_midi_decoder.h"

#include <utility>

namespace chronel::models {

NetworkMidiInput::NetworkMidiInput(std::uint32_t ownSsrc, std::string ownName)
    : _session(ownSsrc, std::move(ownName)) {}

NetworkMidiInput::Outcome NetworkMidiInput::receive(AppleMidiPort port, Datagram datagram,
                                                    const Endpoint &from, std::int64_t nowMs,
                                                    DecoderLog log) {
    // Both are copied before the session handles the datagram, which may change them.
    const AppleMidiSession::State stateBefore = _session.state();
    const std::string peerBefore = _session.peerName();
    AppleMidiSession::Outcome session = _session.receive(port, datagram, from, nowMs);
    Outcome outcome{.reply = std::move(session.reply), .logLines = std::move(session.logLines)};
    outcome.sessionChanged = _session.state() != stateBefore || _session.peerName() != peerBefore;
    if (outcome.sessionChanged && _session.state() != AppleMidiSession::State::open) {
        _assembler.reset(); // a new session's time owes nothing to the last one's pieces
    }
    if (session.isSessionCommand) {
        return outcome;
    }
    const std::optional<RtpMidiPacket> packet = parseRtpMidiPacket(datagram);
    // The peer check needs the packet's SSRC, so parsing comes first; a datagram failing any test
    // is counted once.
    if (!packet || port != AppleMidiPort::data || !_session.isPeerMidi(from, packet->ssrc)) {
        ++_dropped;
        return outcome;
    }
    outcome.reply = _session.midiReceived(packet->ssrc, packet->sequenceNumber, nowMs);
    outcome.decoded = decodeRtpMidiPacket(_assembler, datagram, appleMidiDataPort, from.address, nowMs, log);
    return outcome;
}

bool NetworkMidiInput::expire(std::int64_t nowMs) {
    if (!_session.expire(nowMs)) {
        return false;
    }
    // Otherwise pieces of the ended session could complete a time together with the next one's.
    _assembler.reset();
    return true;
}

} // namespace chronel::models
