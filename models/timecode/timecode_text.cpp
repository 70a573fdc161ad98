/*
 * Builds the short texts that the timecode decoders put in signals and log lines. The numbers are
 * written with to_chars into stack buffers sized for the largest possible value, so no call needs
 * an error check.
 */
#include "models/timecode/timecode_text.h"

#include <charconv>

namespace chronel::models {

namespace {

// Writes at most 10 characters, the digits of the largest 32-bit unsigned value, and returns the
// place for the next one. 7 becomes "07", 123 stays "123".
char *appendPadded(char *out, unsigned value) {
    if (value < 10) {
        *out++ = '0';
    }
    return std::to_chars(out, out + 10, value).ptr;
}

} // namespace

std::string formatTimecode(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames) {
    // Room for four values of 10 digits and three colons.
    char buffer[4 * 10 + 3];
    char *out = appendPadded(buffer, hours);
    *out++ = ':';
    out = appendPadded(out, minutes);
    *out++ = ':';
    out = appendPadded(out, seconds);
    *out++ = ':';
    out = appendPadded(out, frames);
    return std::string(buffer, out);
}

std::string hexBytes(Datagram bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // Without this return, 0 * 3 - 1 would wrap to a huge size below.
    if (bytes.empty()) {
        return text;
    }
    // Filled with blanks first, so the loop writes only digits: three bytes take 8 characters,
    // with blanks left at 2 and 5.
    text.resize(bytes.size() * 3 - 1, ' ');
    std::size_t position = 0;
    for (const std::uint8_t byte : bytes) {
        text[position] = digits[byte >> 4];
        text[position + 1] = digits[byte & 0x0F];
        position += 3;
    }
    return text;
}

std::string udpSource(std::uint16_t port, std::string_view sender) {
    char number[8];
    char *end = std::to_chars(number, number + sizeof number, port).ptr;
    std::string source;
    source.reserve(4 + 5 + 2 + sender.size() + 1);
    source.append("UDP ")
        .append(number, static_cast<std::size_t>(end - number))
        .append(" (")
        .append(sender)
        .append(")");
    return source;
}

} // namespace chronel::models
