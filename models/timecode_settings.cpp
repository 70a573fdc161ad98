/*
 * Turns the timecode settings and status into the API's JSON and applies requested changes to the
 * settings. Outward, one table of protocol names feeds the lists of protocols, and the status form
 * extends the settings form. Inward, a change is checked key by key against a copy of the current
 * settings, so a fault ends the work with the current settings untouched. Both directions share
 * the protocol names, the rate texts and the shift of the audio channel by one, so an edit to one
 * side needs the same edit on the other.
 */
#include "models/timecode_settings.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace chronel::models {

namespace {

struct ProtocolName {
    TimeCodeType type;
    std::string_view name;
};

// The order matters: enabledProtocols matches its flags to these entries by position. A new
// protocol needs an entry here, a flag there and an assignment in changedTimeCodeSettings.
constexpr std::array<ProtocolName, 4> protocolNames{{{TimeCodeType::artnet, "artnet"},
                                                     {TimeCodeType::proDjLink, "prodjlink"},
                                                     {TimeCodeType::rtpMidi, "rtpmidi"},
                                                     {TimeCodeType::ltc, "ltc"}}};

const std::string expectedProtocols = "expected artnet, prodjlink, rtpmidi or ltc";

// A list of protocol names, each at most once; the field at fault otherwise.
std::variant<std::vector<TimeCodeType>, FieldFault> protocolList(const std::string &key, const Json &value) {
    if (!value.is_array()) {
        return FieldFault{key, "expected a list of protocols"};
    }
    std::vector<TimeCodeType> types;
    for (const Json &item : value) {
        const std::optional<TimeCodeType> type =
            item.is_string() ? protocolOfName(item.get<std::string>()) : std::nullopt;
        // An item that is no string has no name to quote, so its message is just the expected
        // names; "midi" gives "unknown protocol midi, expected artnet, prodjlink, rtpmidi or ltc".
        if (!type) {
            return FieldFault{key, (item.is_string() ? "unknown protocol " + item.get<std::string>() + ", "
                                                     : std::string()) +
                                       expectedProtocols};
        }
        // A repeated name would hold two ranks in a priority list. An empty list passes.
        if (std::find(types.begin(), types.end(), *type) != types.end()) {
            return FieldFault{key, "protocol " + item.get<std::string>() + " given twice"};
        }
        types.push_back(*type);
    }
    return types;
}

} // namespace

std::string_view protocolName(TimeCodeType type) {
    for (const ProtocolName &entry : protocolNames) {
        if (entry.type == type) {
            return entry.name;
        }
    }
    // A type without a table entry yields an empty view.
    return {};
}

// The match is exact and case-sensitive: "Artnet" finds nothing.
std::optional<TimeCodeType> protocolOfName(std::string_view name) {
    for (const ProtocolName &entry : protocolNames) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::vector<TimeCodeType> enabledProtocols(const TimeCodeSettings &settings) {
    std::vector<TimeCodeType> types;
    // Flag i must belong to entry i of protocolNames; swapping two would still compile but report
    // the wrong protocols.
    const std::array<bool, 4> on{settings.artNet, settings.proDjLink, settings.rtpMidi, settings.ltc};
    for (std::size_t i = 0; i < protocolNames.size(); ++i) {
        if (on[i]) {
            types.push_back(protocolNames[i].type);
        }
    }
    return types;
}

// Cuts the text at its dots and parses each part as a whole; the count of four is checked at the
// end, so "1.2.3" and "1.2.3.4.5" both fail there.
bool isInterfaceChoice(std::string_view text) {
    if (text == "any") {
        return true;
    }
    int parts = 0;
    std::size_t at = 0;
    // The bound includes the end of the text so that a trailing dot still yields a part: in
    // "10.0.0.1." the last pass starts at 9, finds an empty part and refuses it. An empty text
    // fails the same way.
    while (at <= text.size()) {
        const std::size_t dot = std::min(text.find('.', at), text.size());
        const std::string_view part = text.substr(at, dot - at);
        int value = -1;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it can't use, so "1a" parses as 1 and is caught
        // only by comparing end with the end of the part.
        if (part.empty() || part.size() > 3 || error != std::errc() || end != part.data() + part.size() ||
            value > 255) {
            return false;
        }
        ++parts;
        at = dot + 1;
    }
    return parts == 4;
}

// Compares with what frameRateText writes, so reading and writing cannot drift apart; "25.0" is
// none.
std::optional<FrameRate> frameRateOfText(std::string_view text) {
    for (const FrameRate rate : {FrameRate::fps24, FrameRate::fps25, FrameRate::fps2997, FrameRate::fps30}) {
        if (frameRateText(rate) == text) {
            return rate;
        }
    }
    return std::nullopt;
}

Json timeCodeSettingsJson(const TimeCodeSettings &settings) {
    Json protocols = Json::array();
    for (const TimeCodeType type : enabledProtocols(settings)) {
        protocols.push_back(std::string(protocolName(type)));
    }
    Json object = Json::object();
    object["listening"] = settings.listening;
    // No stored interface means every interface, which the JSON spells "any";
    // changedTimeCodeSettings maps it back.
    object["interface"] = settings.networkInterface.value_or("any");
    object["protocols"] = std::move(protocols);
    object["priority"] = settings.priority;
    object["audio_input"] = settings.audioInput;
    // Stored from 0, shown from 1: channel 0 is written as 1.
    object["audio_channel"] = settings.audioChannel + 1;
    object["prodjlink_player"] = settings.proDjLinkPlayer;
    object["prodjlink_rate"] = std::string(frameRateText(settings.proDjLinkRate));
    return object;
}

Json timeCodeStatusJson(const TimeCodeStatus &status) {
    Json object = timeCodeSettingsJson(status.settings);
    object["source"] = status.source ? Json(std::string(protocolName(*status.source))) : Json(nullptr);
    Json present = Json::array();
    for (const TimeCodeType type : status.present) {
        present.push_back(std::string(protocolName(type)));
    }
    object["present"] = std::move(present);
    return object;
}

// Keys absent from the change keep their current value, and an empty object returns the settings
// as they were. The first fault met returns at once, dropping the changes already made to the
// copy.
std::variant<TimeCodeSettings, FieldFault> changedTimeCodeSettings(const TimeCodeSettings &current,
                                                                   const Json &change) {
    if (!change.is_object()) {
        return FieldFault{"body", "expected a JSON object"};
    }
    TimeCodeSettings next = current;
    for (const auto &[key, value] : change.items()) {
        if (key == "listening") {
            if (!value.is_boolean()) {
                return FieldFault{key, "expected true or false"};
            }
            next.listening = value.get<bool>();
        } else if (key == "interface") {
            if (!value.is_string() || !isInterfaceChoice(value.get<std::string>())) {
                return FieldFault{key, "expected any or an IPv4 address"};
            }
            const std::string text = value.get<std::string>();
            next.networkInterface = text == "any" ? std::nullopt : std::optional<std::string>(text);
        } else if (key == "protocols" || key == "priority") {
            // Both keys take the same list, but "protocols" uses only membership while "priority"
            // also keeps the order.
            auto listed = protocolList(key, value);
            if (const auto *fault = std::get_if<FieldFault>(&listed)) {
                return *fault;
            }
            const auto &types = std::get<std::vector<TimeCodeType>>(listed);
            const auto has = [&](TimeCodeType type) {
                return std::find(types.begin(), types.end(), type) != types.end();
            };
            if (key == "protocols") {
                // The list replaces the whole selection: ["ltc"] switches the other three off, and
                // an empty list switches off all four.
                next.artNet = has(TimeCodeType::artnet);
                next.proDjLink = has(TimeCodeType::proDjLink);
                next.rtpMidi = has(TimeCodeType::rtpMidi);
                next.ltc = has(TimeCodeType::ltc);
            } else {
                next.priority.clear();
                for (const TimeCodeType type : types) {
                    next.priority.emplace_back(protocolName(type));
                }
            }
        } else if (key == "audio_input") {
            if (!value.is_string()) {
                return FieldFault{key, "expected the id of an audio input, or \"\" for the default one"};
            }
            next.audioInput = value.get<std::string>();
        } else if (key == "audio_channel") {
            // The type is tested before the value is read, and the range is tested on 64 bits
            // before narrowing to int; otherwise 4294967297 could wrap to 1 and pass.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                value.get<std::int64_t>() > maxAudioChannels) {
                return FieldFault{key, "expected a channel from 1 to " + std::to_string(maxAudioChannels)};
            }
            // Channels 1 to 64 are stored as 0 to 63.
            next.audioChannel = static_cast<int>(value.get<std::int64_t>()) - 1;
        } else if (key == "prodjlink_player") {
            if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
                value.get<std::int64_t>() > maxProDjLinkPlayer) {
                return FieldFault{key, "expected a player from 1 to " + std::to_string(maxProDjLinkPlayer)};
            }
            // Unlike the audio channel, the player is stored from 1 as given.
            next.proDjLinkPlayer = static_cast<int>(value.get<std::int64_t>());
        } else if (key == "prodjlink_rate") {
            // The rate must be a JSON string: the number 25 is refused, the text "25" is accepted.
            const std::optional<FrameRate> rate =
                value.is_string() ? frameRateOfText(value.get<std::string>()) : std::nullopt;
            if (!rate) {
                return FieldFault{key, "expected 24, 25, 29.97 or 30 as a text"};
            }
            next.proDjLinkRate = *rate;
        } else {
            // One unknown key refuses the entire change, even when its other keys are valid.
            return FieldFault{key, "unknown field"};
        }
    }
    return next;
}

} // namespace chronel::models
