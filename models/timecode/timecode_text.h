#pragma once

#include "models/timecode/decoded_datagram.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace chronel::models {

// "HH:MM:SS:FF": each value in decimal, padded to two digits; 100 and more keep all their digits.
[[nodiscard]] std::string formatTimecode(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames);

// The bytes as two lower-case hex digits each, separated by single blanks ("41 72 74").
[[nodiscard]] std::string hexBytes(Datagram bytes);

// "UDP <port> (<sender>)", the source of a signal.
[[nodiscard]] std::string udpSource(std::uint16_t port, std::string_view sender);

} // namespace chronel::models
