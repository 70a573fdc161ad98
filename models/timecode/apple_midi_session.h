#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chronel::models {

// The two UDP ports of a network MIDI session: invitations on the control port, invitations,
// clock synchronisation, receiver feedback and the MIDI itself on the data port (control + 1).
inline constexpr std::uint16_t appleMidiControlPort = 5004;
inline constexpr std::uint16_t appleMidiDataPort = 5005;

enum class AppleMidiPort { control, data };

// Where a datagram came from: the sender's address as text and its UDP port.
struct Endpoint {
    std::string address{};
    std::uint16_t port{};

    friend bool operator==(const Endpoint &, const Endpoint &) = default;
};

// The answering side of one AppleMIDI session, as a computer offering a network MIDI session
// opens it: an invitation on the control port, then on the data port, each answered OK; clock
// synchronisation (CK 0 answered with CK 1, CK 2 ends the exchange); receiver feedback (RS); the
// end (BY). One peer at a time: another peer is refused (NO) while the session is in use, until it
// has been silent for sessionTimeoutMs. The peer is its SSRC at the address its invitation came
// from; the session's commands count only from there. Pure: every input says when it came, every output is
// bytes to send back to the sender on the port the datagram came in on.
class AppleMidiSession {
public:
    enum class State { idle, invited, open };

    // What became of one datagram.
    struct Outcome {
        bool isSessionCommand = false;     // starts with FF FF: not MIDI, nothing more to decode
        std::vector<std::uint8_t> reply{}; // empty: nothing to send
        std::vector<std::string> logLines{};
    };

    AppleMidiSession(std::uint32_t ownSsrc, std::string ownName);

    [[nodiscard]] Outcome receive(AppleMidiPort port, Datagram datagram, const Endpoint &from,
                                  std::int64_t nowMs);
    // Whether an RTP-MIDI packet of this SSRC from there is the open session's MIDI: the peer's
    // address and data port, and its SSRC.
    [[nodiscard]] bool isPeerMidi(const Endpoint &from, std::uint32_t ssrc) const;
    // An RTP-MIDI packet of the session's peer came in on the data port: counts as a sign of life
    // and, at most once per feedbackIntervalMs, gives a receiver feedback that acknowledges it.
    [[nodiscard]] std::vector<std::uint8_t> midiReceived(std::uint32_t ssrc, std::uint16_t sequenceNumber,
                                                         std::int64_t nowMs);
    // Ends a session whose peer has been silent too long; true when it ended one.
    bool expire(std::int64_t nowMs);

    [[nodiscard]] State state() const { return _state; }
    // The name the peer gave in its invitation; empty while idle.
    [[nodiscard]] const std::string &peerName() const { return _peerName; }

    static constexpr std::int64_t sessionTimeoutMs = 60'000;
    static constexpr std::int64_t feedbackIntervalMs = 1'000;

private:
    Outcome _invitation(AppleMidiPort port, Datagram datagram, const Endpoint &from, std::int64_t nowMs);
    Outcome _synchronisation(Datagram datagram, std::int64_t nowMs);
    Outcome _end(Datagram datagram);
    [[nodiscard]] bool _isPeer(const Endpoint &from, std::uint32_t ssrc) const;
    void _close();

    std::uint32_t _ownSsrc;
    std::string _ownName;
    State _state = State::idle;
    std::uint32_t _peerSsrc = 0;
    std::string _peerName;
    std::string _peerAddress;
    std::uint16_t _peerDataPort = 0; // known once the data port's invitation is accepted
    std::int64_t _lastHeardMs = 0;
    std::optional<std::int64_t> _lastFeedbackMs;
};

} // namespace chronel::models
