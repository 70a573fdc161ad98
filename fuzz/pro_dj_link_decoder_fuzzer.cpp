// Arbitrary bytes as a Pro DJ Link datagram: no read outside it, and a signal only for "Qspt".
#include "models/timecode/pro_dj_link_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    const DecodedDatagram decoded = decodeProDjLinkPacket(Datagram(data, size), "127.0.0.1", 1);
    const bool accepted = size >= 20 && std::memcmp(data, "Qspt", 4) == 0;
    if (decoded.signal.has_value() != accepted || decoded.logLines.size() != (accepted ? 1u : 0u)) {
        __builtin_trap();
    }
    return 0;
}
