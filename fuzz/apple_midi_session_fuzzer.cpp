// Arbitrary bytes as a conversation with the network MIDI session: each datagram is one byte of port
// and elapsed time, one length byte, then its bytes. Whatever comes, every reply is one of the
// session's own packets and an idle session has no peer.
#include "models/timecode/apple_midi_session.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    AppleMidiSession session(0x01020304, "Chronel");
    std::int64_t now = 1'700'000'000'000;
    std::size_t position = 0;
    while (position + 2 <= size) {
        const std::uint8_t control = data[position++];
        const std::size_t length = std::min<std::size_t>(data[position++], size - position);
        const Datagram datagram(data + position, length);
        position += length;
        now += std::int64_t(control & 0x7F) * 1000;
        const AppleMidiPort port = (control & 0x80) ? AppleMidiPort::data : AppleMidiPort::control;
        const AppleMidiSession::Outcome outcome = session.receive(port, datagram, {"10.0.0.2", 5004}, now);
        const std::size_t reply = outcome.reply.size();
        // NO (16), OK with the name "Chronel" (24), CK 1 (36).
        if (reply != 0 && reply != 16 && reply != 24 && reply != 36) {
            __builtin_trap();
        }
        if (!outcome.isSessionCommand && reply != 0) {
            __builtin_trap();
        }
        const std::vector<std::uint8_t> feedback = session.midiReceived(0xAABBCCDD, 1, now);
        if (!feedback.empty() && feedback.size() != 12) {
            __builtin_trap();
        }
        if (session.state() == AppleMidiSession::State::idle && !session.peerName().empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
