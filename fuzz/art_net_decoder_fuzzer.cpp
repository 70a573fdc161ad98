// Arbitrary bytes as an Art-Net datagram: no read outside it, and a signal only for OpTimeCode.
#include "models/timecode/art_net_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    const Datagram datagram(data, size);
    const DecodedDatagram decoded = decodeArtNetPacket(datagram, "127.0.0.1", 1, DecoderLog::lines);
    const DecodedDatagram quiet = decodeArtNetPacket(datagram, "127.0.0.1", 1, DecoderLog::none);
    const bool header = size >= 19 && std::memcmp(data, "Art-Net", 8) == 0;
    const bool timeCode = header && data[8] == 0x00 && data[9] == 0x97;
    // Three lines always, then the refusal, or the OpCode and either the refusal or the time.
    const std::size_t lines = header ? 5 : 4;
    if (decoded.signal.has_value() != timeCode || quiet.signal.has_value() != timeCode ||
        decoded.logLines.size() != lines || !quiet.logLines.empty()) {
        __builtin_trap();
    }
    return 0;
}
