/*
 * Answers the session commands of one AppleMIDI peer, moving from idle to invited to open and
 * building the reply bytes. An invitation on the control port fixes the peer's SSRC and address,
 * and one on the data port opens the session; the later commands are held against that identity.
 * MIDI itself is not decoded here: isPeerMidi tells whether a packet belongs to the session, and
 * midiReceived notes it and may give feedback. Both paths refresh _lastHeardMs, on which the
 * timeout rests.
 */
#include "models/timecode/apple_midi_session.h"

#include <utility>

namespace chronel::models {

namespace {

constexpr std::uint32_t protocolVersion = 2;
// Invitation, accept, refuse and end: FF FF, command, version, initiator token, SSRC [, name, 0].
constexpr std::size_t sessionHeaderLength = 16;
// Clock synchronisation: FF FF "CK", SSRC, count, 3 bytes of padding, three 64-bit timestamps.
constexpr std::size_t synchronisationLength = 36;
// The longest peer name kept; the rest of a longer one is dropped.
constexpr std::size_t maxNameLength = 64;

// Packs two letters in the order they travel, to compare with bytes 2 and 3 of a datagram: 'I',
// 'N' gives 0x494E.
std::uint16_t command(char first, char second) {
    return std::uint16_t(std::uint8_t(first) << 8 | std::uint8_t(second));
}

// High byte first. There is no bound check, so each caller tests the datagram's length before
// reading.
std::uint32_t read32(Datagram bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

void write16(std::vector<std::uint8_t> &out, std::uint16_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void write32(std::vector<std::uint8_t> &out, std::uint32_t value) {
    write16(out, std::uint16_t(value >> 16));
    write16(out, std::uint16_t(value));
}

void write64(std::vector<std::uint8_t> &out, std::uint64_t value) {
    write32(out, std::uint32_t(value >> 32));
    write32(out, std::uint32_t(value));
}

// The header is 2 + 2 + 4 + 4 + 4 = 16 bytes; a name of 5 bytes with its zero makes 22. An empty
// name adds nothing, not even the zero.
std::vector<std::uint8_t> sessionPacket(std::uint16_t code, std::uint32_t token, std::uint32_t ssrc,
                                        const std::string &name) {
    std::vector<std::uint8_t> out{0xFF, 0xFF};
    write16(out, code);
    write32(out, protocolVersion);
    write32(out, token);
    write32(out, ssrc);
    if (!name.empty()) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    return out;
}

// The name after the header, up to its zero byte; only printable ASCII and UTF-8 bytes are kept.
std::string nameOf(Datagram datagram) {
    // A missing zero byte is no error: the end of the datagram stops the loop too. Bytes left out
    // do not count toward the limit.
    std::string name;
    for (std::size_t i = sessionHeaderLength;
         i < datagram.size() && datagram[i] != 0 && name.size() < maxNameLength; ++i) {
        if (datagram[i] >= 0x20 && datagram[i] != 0x7F) {
            name.push_back(char(datagram[i]));
        }
    }
    return name;
}

std::string portName(AppleMidiPort port) {
    return port == AppleMidiPort::control ? "contrôle" : "données";
}

} // namespace

AppleMidiSession::AppleMidiSession(std::uint32_t ownSsrc, std::string ownName)
    : _ownSsrc(ownSsrc), _ownName(std::move(ownName)) {}

AppleMidiSession::Outcome AppleMidiSession::receive(AppleMidiPort port, Datagram datagram,
                                                    const Endpoint &from, std::int64_t nowMs) {
    // Four bytes hold the mark and the command. What fails here is left to the caller as possible
    // MIDI; what passes is claimed as a session command, even when the command is unknown.
    if (datagram.size() < 4 || datagram[0] != 0xFF || datagram[1] != 0xFF) {
        return {};
    }
    // Done before the command is looked at, so that a new peer's invitation finds the session idle
    // once the old peer has timed out, instead of being refused.
    expire(nowMs);
    const std::uint16_t code = std::uint16_t(datagram[2] << 8 | datagram[3]);
    // Invitations go ahead of the address test below, because a new peer is not known yet.
    if (code == command('I', 'N')) {
        return _invitation(port, datagram, from, nowMs);
    }
    if (_state == State::idle || from.address != _peerAddress) {
        return {.isSessionCommand = true}; // only the peer speaks for its session
    }
    if (code == command('C', 'K') && port == AppleMidiPort::data) {
        return _synchronisation(datagram, nowMs);
    }
    if (code == command('B', 'Y')) {
        return _end(datagram);
    }
    if (code == command('R', 'S') && datagram.size() >= 12 && _state == State::open &&
        read32(datagram, 4) == _peerSsrc) {
        _lastHeardMs = nowMs; // the peer acknowledges what it got from us: we send no MIDI, nothing to trim
    }
    return {.isSessionCommand = true};
}

AppleMidiSession::Outcome AppleMidiSession::_invitation(AppleMidiPort port, Datagram datagram,
                                                        const Endpoint &from, std::int64_t nowMs) {
    Outcome outcome{.isSessionCommand = true};
    if (datagram.size() < sessionHeaderLength || read32(datagram, 4) != protocolVersion) {
        return outcome;
    }
    const std::uint32_t token = read32(datagram, 8);
    const std::uint32_t ssrc = read32(datagram, 12);
    const std::string name = nameOf(datagram);
    // The control port opens a session, the data port completes it; a peer may invite again.
    const bool samePeer = _isPeer(from, ssrc);
    // The data port takes only the peer already accepted on the control port; while idle _isPeer
    // is false, so an invitation there is refused.
    const bool accepted = port == AppleMidiPort::control ? (_state == State::idle || samePeer) : samePeer;
    if (!accepted) {
        // The token is echoed so the sender can match the answer to its invitation. No state
        // changes: the session in use goes on.
        outcome.reply = sessionPacket(command('N', 'O'), token, _ownSsrc, {});
        outcome.logLines.push_back("AppleMIDI: invitation de " + name + " refusée (port " + portName(port) +
                                   ")");
        return outcome;
    }
    if (port == AppleMidiPort::control) {
        // The same peer inviting again also comes through here: an open session falls back to
        // invited and takes no MIDI until the data port is invited anew. Clearing the feedback
        // time lets its first packet be acknowledged at once.
        _state = State::invited;
        _peerSsrc = ssrc;
        _peerName = name;
        _peerAddress = from.address;
        _peerDataPort = 0;
        _lastFeedbackMs.reset();
    } else {
        _state = State::open;
        // Taken from the datagram rather than assumed, as isPeerMidi compares the source port of
        // MIDI packets with it.
        _peerDataPort = from.port;
        outcome.logLines.push_back("AppleMIDI: session ouverte avec " + _peerName);
    }
    // Set for both ports, so a session that stays invited times out like an open one.
    _lastHeardMs = nowMs;
    outcome.reply = sessionPacket(command('O', 'K'), token, _ownSsrc, _ownName);
    if (port == AppleMidiPort::control) {
        outcome.logLines.push_back("AppleMIDI: invitation de " + name + " acceptée");
    }
    return outcome;
}

AppleMidiSession::Outcome AppleMidiSession::_synchronisation(Datagram datagram, std::int64_t nowMs) {
    Outcome outcome{.isSessionCommand = true};
    // Here the SSRC is at byte 4, where an invitation has the version. The length test covers
    // every byte read below.
    if (datagram.size() < synchronisationLength || _state != State::open ||
        read32(datagram, 4) != _peerSsrc) {
        return outcome;
    }
    _lastHeardMs = nowMs;
    // Count 0 comes from the peer with its time; we answer with count 1 and ours. Count 2 closes the
    // exchange on the peer's side: it now knows the offset and the latency, and we need neither.
    if (datagram[8] != 0) {
        return outcome;
    }
    std::vector<std::uint8_t> reply{0xFF, 0xFF};
    write16(reply, command('C', 'K'));
    write32(reply, _ownSsrc);
    reply.insert(reply.end(), {1, 0, 0, 0});
    // The timestamp starts at byte 12, after 2 + 2 + 4 + 1 + 3 bytes. It is copied without being
    // read, so the peer gets back exactly what it sent.
    reply.insert(reply.end(), datagram.begin() + 12, datagram.begin() + 20); // the peer's first timestamp
    // One millisecond is ten units: nowMs 1 500 goes out as 15 000.
    write64(reply, std::uint64_t(nowMs) * 10);                               // ours, in units of 100 µs
    // The third timestamp is the peer's to fill in count 2; the zero keeps the packet at its 36
    // bytes.
    write64(reply, 0);
    outcome.reply = std::move(reply);
    return outcome;
}

// Ends an invited session as well as an open one, from either port, and sends no reply. receive
// has already matched the address, and the SSRC is checked here.
AppleMidiSession::Outcome AppleMidiSession::_end(Datagram datagram) {
    Outcome outcome{.isSessionCommand = true};
    if (datagram.size() < sessionHeaderLength || _state == State::idle || read32(datagram, 12) != _peerSsrc) {
        return outcome;
    }
    // Written before _close, which clears the name.
    outcome.logLines.push_back("AppleMIDI: fin de la session avec " + _peerName);
    _close();
    return outcome;
}

// The state test keeps the zero SSRC and empty address left by _close from matching. The port is
// left out, since the two invitations may come from different ones.
bool AppleMidiSession::_isPeer(const Endpoint &from, std::uint32_t ssrc) const {
    return _state != State::idle && ssrc == _peerSsrc && from.address == _peerAddress;
}

bool AppleMidiSession::isPeerMidi(const Endpoint &from, std::uint32_t ssrc) const {
    return _state == State::open && _isPeer(from, ssrc) && from.port == _peerDataPort;
}

// Tests the state and the SSRC only; the packet's address and port are checked by isPeerMidi.
std::vector<std::uint8_t> AppleMidiSession::midiReceived(std::uint32_t ssrc, std::uint16_t sequenceNumber,
                                                         std::int64_t nowMs) {
    if (_state != State::open || ssrc != _peerSsrc) {
        return {};
    }
    _lastHeardMs = nowMs;
    // Packets inside the interval still count as a sign of life: after feedback at 5 000, one at 5
    // 999 gets no answer and one at 6 000 does.
    if (_lastFeedbackMs && nowMs - *_lastFeedbackMs < feedbackIntervalMs) {
        return {};
    }
    _lastFeedbackMs = nowMs;
    // Twelve bytes in all; the sequence number fills the upper half of the last four, and the
    // lower half is zero.
    std::vector<std::uint8_t> feedback{0xFF, 0xFF};
    write16(feedback, command('R', 'S'));
    write32(feedback, _ownSsrc);
    write16(feedback, sequenceNumber);
    write16(feedback, 0);
    return feedback;
}

bool AppleMidiSession::expire(std::int64_t nowMs) {
    // Exactly 60 000 ms of silence keeps the session, 60 001 ends it.
    if (_state == State::idle || nowMs - _lastHeardMs <= sessionTimeoutMs) {
        return false;
    }
    _close();
    return true;
}

// _lastHeardMs may keep its old value: it is not read while idle, and an accepted invitation sets
// it again.
void AppleMidiSession::_close() {
    _state = State::idle;
    _peerSsrc = 0;
    _peerName.clear();
    _peerAddress.clear();
    _peerDataPort = 0;
    _lastFeedbackMs.reset();
}

} // namespace chronel::models
