// Arbitrary bytes as an RTP-MIDI datagram: no read outside it, at most one signal, no line without
// a signal.
#include "models/timecode/rtp_midi_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    const DecodedDatagram decoded = decodeRtpMidiPacket(Datagram(data, size), "127.0.0.1", 1);
    if (decoded.logLines.size() != (decoded.signal ? 1u : 0u) || (decoded.signal && size < 16)) {
        __builtin_trap();
    }
    return 0;
}
