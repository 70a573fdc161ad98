#pragma once

#include "models/timecode_signal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace chronel::models {

// The payload bytes of one received datagram.
using Datagram = std::span<const std::uint8_t>;

// Whether a decoder writes its diagnostic lines. They cost far more than the decoding (one of them
// is a hex dump of the whole datagram), so a caller that only wants the signal can skip them.
enum class DecoderLog { lines, none };

// What a decoder made of one datagram: the signal to publish, if any, and its log lines in order.
struct DecodedDatagram {
    std::optional<TimeCodeSignal> signal{};
    std::vector<std::string> logLines{};
};

} // namespace chronel::models
