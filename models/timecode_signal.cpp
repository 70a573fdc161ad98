/*
 * Gives timecode protocols and frame rates their various texts, writes a received signal as JSON,
 * and turns rate texts and timecode labels into numbers. The same enumerator has different
 * spellings for different readers, so the text functions are not interchangeable. A rate text from
 * frameRateText can go through framesPerSecond and on to labelFrames to count frames.
 */
#include "models/timecode_signal.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace chronel::models {

std::string_view timeCodeTypeName(TimeCodeType type) {
    switch (type) {
    case TimeCodeType::artnet:
        return "artnet";
    case TimeCodeType::proDjLink:
        return "proDjLink";
    case TimeCodeType::rtpMidi:
        return "rtpMidi";
    case TimeCodeType::ltc:
        return "ltc";
    }
    // Reached only by a value outside the enumerators; the other text functions here end with a
    // similar default.
    return "artnet";
}

std::string_view frameRateName(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps24:
        return "fps24";
    case FrameRate::fps25:
        return "fps25";
    case FrameRate::fps2997:
        return "fps2997";
    case FrameRate::fps30:
        return "fps30";
    }
    return "fps25";
}

// Display text only: protocolOfName does not accept these labels.
std::string_view timeCodeTypeLabel(TimeCodeType type) {
    switch (type) {
    case TimeCodeType::artnet:
        return "Art-Net";
    case TimeCodeType::proDjLink:
        return "Pro DJ Link";
    case TimeCodeType::rtpMidi:
        return "RTP-MIDI";
    case TimeCodeType::ltc:
        return "LTC (audio)";
    }
    return "Art-Net";
}

std::string_view frameRateLabel(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps24:
        return "24 i/s";
    case FrameRate::fps25:
        return "25 i/s";
    case FrameRate::fps2997:
        return "29,97 i/s";
    case FrameRate::fps30:
        return "30 i/s";
    }
    return "25 i/s";
}

// frameRateOfText reads rates back by comparing with these texts, so changing one changes what the
// API accepts.
std::string_view frameRateText(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps24:
        return "24";
    case FrameRate::fps25:
        return "25";
    case FrameRate::fps2997:
        return "29.97";
    case FrameRate::fps30:
        return "30";
    }
    return "25";
}

Json TimeCodeSignal::toJson() const {
    std::string typeText(timeCodeTypeName(type));
    // The JSON type is the upper-case name, such as "PRODJLINK". The character is taken as
    // unsigned because toupper is undefined for negative values other than EOF.
    std::transform(typeText.begin(), typeText.end(), typeText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    Json object = Json::object();
    object["type"] = typeText;
    object["tc"] = tc;
    object["fps"] = frameRateText(fps);
    object["drop"] = drop;
    object["source"] = source;
    object["timestamp"] = timestamp;
    return object;
}

// The timecode and timestamp are left out of the comparison, as they change from frame to frame; a
// changed drop flag does count.
bool startsNewSource(const std::optional<TimeCodeSignal> &held, const TimeCodeSignal &next) {
    return !held || held->source != next.source || held->type != next.type || held->fps != next.fps ||
           held->drop != next.drop;
}

double framesPerSecond(std::string_view rateText) {
    // The exact ratio is about 29.97003, which parsing the text would not give.
    if (rateText == "29.97") {
        return 30000.0 / 1001.0;
    }
    // The copy supplies the terminating null that atof needs and a view does not guarantee.
    return std::atof(std::string(rateText).c_str());
}

// At 25 frames a second "01:00:00:12" gives 3600 * 25 + 12 = 90012. Parts are not held to clock
// ranges, so "00:90:00:00" counts as 90 minutes.
std::optional<double> labelFrames(std::string_view label, double fps) {
    std::array<long, 4> parts{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (const char c : label) {
        if (c >= '0' && c <= '9') {
            // Six digits at most keep each part well within a long.
            if (++digits > 6) {
                return std::nullopt;
            }
            parts[part] = parts[part] * 10 + (c - '0');
        } else if ((c == ':' || c == ';' || c == '.') && digits > 0 && part < 3) {
            ++part;
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    if (part != 3 || digits == 0) {
        return std::nullopt;
    }
    // Labels count whole frames, so 29.97 is counted at 30; the drop flag plays no part.
    const double nominal = std::round(fps);
    return ((static_cast<double>(parts[0]) * 60 + static_cast<double>(parts[1])) * 60 +
            static_cast<double>(parts[2])) *
               nominal +
           static_cast<double>(parts[3]);
}

} // namespace chronel::models
