// Arbitrary bytes as a conversation with the network MIDI input, the session in the loop: each
// datagram is one control byte (port, sender, elapsed time), one length byte, then its bytes. The
// senders are the peer's control and data ports and a second machine. Whatever comes, a time
// comes only from an open session's peer on its data port, and is a time of day at its rate.
#include "models/timecode/frame_count.h"
#include "models/timecode/network_midi_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    NetworkMidiInput input(0x01020304, "Chronel");
    const Endpoint senders[4] = {
        {"10.0.0.2", 5004}, {"10.0.0.2", 5005}, {"10.0.0.3", 5005}, {"10.0.0.2", 7777}};
    std::int64_t now = 1'700'000'000'000;
    std::size_t position = 0;
    while (position + 2 <= size) {
        const std::uint8_t control = data[position++];
        const std::size_t announced = data[position++];
        const std::size_t length = std::min(announced, size - position);
        const Datagram datagram(data + position, length);
        position += length;
        now += std::int64_t(control & 0x1F) * 4000;
        const AppleMidiPort port = (control & 0x80) ? AppleMidiPort::data : AppleMidiPort::control;
        const Endpoint &from = senders[(control >> 5) & 3];
        const bool wasOpen = input.session().state() == AppleMidiSession::State::open;
        const std::uint64_t droppedBefore = input.droppedCount();
        const NetworkMidiInput::Outcome outcome = input.receive(port, datagram, from, now);
        if (input.droppedCount() - droppedBefore > 1) {
            __builtin_trap();
        }
        if (const auto &signal = outcome.decoded.signal) {
            if (!wasOpen || port != AppleMidiPort::data || from.port == 5004 || from.port == 7777 ||
                input.droppedCount() != droppedBefore) {
                __builtin_trap();
            }
            const unsigned fps = nominalFramesPerSecond(signal->fps);
            unsigned h = 0, m = 0, s = 0, f = 0;
            if (std::sscanf(signal->tc.c_str(), "%u:%u:%u:%u", &h, &m, &s, &f) != 4 || h > 23 || m > 59 ||
                s > 59 || f >= fps) {
                __builtin_trap();
            }
        }
        if (input.session().state() == AppleMidiSession::State::idle && !input.session().peerName().empty()) {
            __builtin_trap();
        }
        input.expire(now);
    }
    return 0;
}
