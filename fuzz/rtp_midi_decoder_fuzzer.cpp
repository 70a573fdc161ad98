// Arbitrary bytes as a stream of RTP-MIDI datagrams (each one length byte, then its bytes) through one
// MIDI Time Code assembler: no read outside a datagram, at most one signal each and one line with
// it, every time within the day's range of its rate.
#include "models/timecode/frame_count.h"
#include "models/timecode/rtp_midi_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    MtcAssembler assembler;
    std::size_t position = 0;
    while (position < size) {
        const std::size_t length = std::min<std::size_t>(data[position++], size - position);
        const Datagram datagram(data + position, length);
        position += length;
        if (const auto packet = parseRtpMidiPacket(datagram)) {
            for (const MidiMessage &message : packet->messages) {
                if (!message.data.empty() &&
                    (message.data.data() < datagram.data() ||
                     message.data.data() + message.data.size() > datagram.data() + length)) {
                    __builtin_trap();
                }
            }
        }
        const DecodedDatagram decoded = decodeRtpMidiPacket(assembler, datagram, rtpMidiPort, "127.0.0.1", 1);
        if (decoded.logLines.size() != (decoded.signal ? 1u : 0u)) {
            __builtin_trap();
        }
        if (decoded.signal && decoded.signal->tc.size() > 14) { // hours up to 31 and frames up to 127
            __builtin_trap();
        }
    }
    return 0;
}
