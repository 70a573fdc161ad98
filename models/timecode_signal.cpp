/*
 * Gives the text forms of a timecode signal and decides when one counts as a change of source. The
 * JSON form takes its type and rate from the name functions, so a new enumerator needs a case in
 * their switches.
 */
#include "models/timecode_signal.h"

#include <algorithm>
#include <cctype>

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
    // Reached only by a value outside the enumerators; a known name is returned rather than no
    // value.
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
    // The type goes out in capitals, "proDjLink" as "PRODJLINK". The parameter is unsigned char
    // because toupper is undefined for negative values other than EOF.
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

bool startsNewSource(const std::optional<TimeCodeSignal> &held, const TimeCodeSignal &next) {
    // The empty case comes first, so held is not dereferenced without a value. tc and timestamp
    // are left out: a clock moving from 01:00:00:01 to 01:00:00:02 is still the same source.
    return !held || held->source != next.source || held->type != next.type || held->fps != next.fps ||
           held->drop != next.drop;
}

} // namespace chronel::models
