/*
 * Turns one datagram into a timecode signal: it checks the length and identifier, then the OpCode,
 * and after that reads the time and rate type at fixed offsets. A failed check returns early
 * without a signal but with the log lines gathered so far. No state is kept between calls. With
 * DecoderLog::none the lines are not built and the signal is the same.
 */
#include "models/timecode/art_net_decoder.h"

#include "models/timecode/timecode_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace chronel::models {

namespace {

// The highest index read is 18, the Type byte, so 19 bytes make every fixed index below valid.
constexpr std::size_t minimumLength = 19;
constexpr std::size_t headerDumpLength = 12;
constexpr char identifier[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};

struct RateType {
    std::string_view text;
    bool drop;
};

// Indexed by the Type byte. 50 and 60 have no frame rate of their own: they are published as 25.
constexpr std::array<RateType, 6> rateTypes{{
    {"24", false},
    {"25", false},
    {"29.97", true},
    {"30", false},
    {"50", false},
    {"60", false},
}};

// Four digits, high nibble first and zero-padded: 0x50 gives "0050". Bits above the low 16 are
// dropped.
std::string hex4(unsigned value) {
    static constexpr char digits[] = "0123456789abcdef";
    return {digits[(value >> 12) & 0xF], digits[(value >> 8) & 0xF], digits[(value >> 4) & 0xF],
            digits[value & 0xF]};
}

} // namespace

FrameRate frameRateFromText(std::string_view rateText) {
    if (rateText == "24") {
        return FrameRate::fps24;
    }
    if (rateText == "29.97") {
        return FrameRate::fps2997;
    }
    if (rateText == "30") {
        return FrameRate::fps30;
    }
    return FrameRate::fps25;
}

DecodedDatagram decodeArtNetPacket(Datagram datagram, std::string_view sender, std::int64_t nowMs,
                                   DecoderLog log) {
    DecodedDatagram result;
    const bool logging = log == DecoderLog::lines;
    const std::size_t n = datagram.size();
    if (logging) {
        // The longest path writes five lines, so the vector does not grow again.
        result.logLines.reserve(6);
        result.logLines.push_back("Paquet ART-Net reçu de " + std::string(sender) + ": " + std::to_string(n) +
                                  " bytes");
        result.logLines.push_back("Header: " + hexBytes(datagram.first(std::min(n, headerDumpLength))));
        result.logLines.push_back("Paquet complet: " + hexBytes(datagram));
    }

    // The length test comes first so that memcmp does not read past a short or empty datagram.
    if (n < minimumLength || std::memcmp(datagram.data(), identifier, sizeof identifier) != 0) {
        if (logging) {
            result.logLines.push_back("Header ART-Net invalide ou paquet trop court: " + std::to_string(n) +
                                      " bytes");
        }
        return result;
    }

    // The low byte comes first: 00 then 97 gives 0x9700.
    const unsigned opCode = datagram[8] | (unsigned{datagram[9]} << 8);
    if (logging) {
        result.logLines.push_back("OpCode ART-Net: 0x" + hex4(opCode));
    }
    if (opCode != artNetOpTimeCode) {
        if (logging) {
            result.logLines.push_back("OpCode non reconnu: 0x" + hex4(opCode));
        }
        return result;
    }

    const unsigned frames = datagram[14];
    const unsigned seconds = datagram[15];
    const unsigned minutes = datagram[16];
    const unsigned hours = datagram[17];
    const unsigned type = datagram[18];
    // A Type of 6 or more would index past the table, so it is taken as 25 without drop.
    const RateType rate = type < rateTypes.size() ? rateTypes[type] : RateType{"25", false};

    result.signal = TimeCodeSignal{.type = TimeCodeType::artnet,
                                   .tc = formatTimecode(hours, minutes, seconds, frames),
                                   .fps = frameRateFromText(rate.text),
                                   .drop = rate.drop,
                                   .source = udpSource(artNetPort, sender),
                                   .timestamp = nowMs};
    // For Type 4 this line shows rate 50 while the signal carries fps25.
    if (logging) {
        result.logLines.push_back("Art-Net TC: " + result.signal->tc + ", Rate: " + std::string(rate.text) +
                                  ", DF: " + (rate.drop ? "true" : "false"));
    }
    return result;
}

} // namespace chronel::models
