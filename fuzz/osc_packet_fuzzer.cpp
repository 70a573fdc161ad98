// Arbitrary bytes as an OSC datagram: no read outside it, whole packets refused or decoded, and
// every decoded message turned into a request without fault.
#include "services/remote/osc_packet.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::services;
    const OscPacket packet = decodeOscPacket(std::as_bytes(std::span(data, size)));
    if ((packet.error && !packet.messages.empty()) || packet.messages.size() > maxOscMessagesPerPacket) {
        __builtin_trap();
    }
    for (const OscMessage &message : packet.messages) {
        const OscCommandRequest request = oscCommandRequest(message);
        if (!request.arguments.is_object()) {
            __builtin_trap();
        }
        (void)request.arguments.dump();
    }
    return 0;
}
