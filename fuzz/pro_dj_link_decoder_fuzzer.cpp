// Arbitrary bytes as a Pro DJ Link datagram: no read outside it, and a time only for player 1's
// absolute position packet (magic, type 0x0b, the length it announces), a time of day at its rate.
#include "models/timecode/pro_dj_link_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    const DecodedDatagram decoded =
        decodeProDjLinkPacket(Datagram(data, size), "127.0.0.1", 1, {.player = 1, .rate = FrameRate::fps30});
    const bool accepted = size >= 0x2c && std::memcmp(data, "Qspt1WmJOL", 10) == 0 && data[0x0a] == 0x0b &&
                          data[0x21] == 1 && 0x24u + (std::size_t(data[0x22]) << 8 | data[0x23]) == size;
    if (decoded.signal.has_value() != accepted || decoded.logLines.size() != (accepted ? 1u : 0u)) {
        __builtin_trap();
    }
    unsigned h = 0, m = 0, s = 0, f = 0;
    if (accepted && (std::sscanf(decoded.signal->tc.c_str(), "%u:%u:%u:%u", &h, &m, &s, &f) != 4 || h > 23 ||
                     m > 59 || s > 59 || f > 29)) {
        __builtin_trap();
    }
    return 0;
}
