#pragma once

#include "models/json_read.h"
#include "models/timecode_signal.h"
#include "models/timer_rules.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace chronel::models {

// The timecode listeners as the operator set them, kept in the preference store: whether they
// listen, on which interface, to which protocols, and for LTC which audio input and channel.
struct TimeCodeSettings {
    bool listening{};
    std::optional<std::string> networkInterface{}; // none: every interface ("any")
    bool artNet{true};
    bool proDjLink{};
    bool rtpMidi{};
    bool ltc{};
    std::string audioInput{}; // the input's id; empty: the machine's default input
    int audioChannel{};       // from 0
    // Protocol names ("artnet", ...) in the order a source is preferred when several are heard.
    std::vector<std::string> priority{};
    // Pro DJ Link: the player whose position is the show's time (1 to maxProDjLinkPlayer), and the
    // rate it is counted at.
    int proDjLinkPlayer{1};
    FrameRate proDjLinkRate{FrameRate::fps25};

    friend bool operator==(const TimeCodeSettings &, const TimeCodeSettings &) = default;
};

// The protocol names of the API, the command line and the stored priority: "artnet", "prodjlink",
// "rtpmidi", "ltc".
[[nodiscard]] std::string_view protocolName(TimeCodeType type);
[[nodiscard]] std::optional<TimeCodeType> protocolOfName(std::string_view name);
// The protocols switched on, in protocol order.
[[nodiscard]] std::vector<TimeCodeType> enabledProtocols(const TimeCodeSettings &settings);
// Whether the text names the interface setting: "any", or an IPv4 address in dotted decimals.
[[nodiscard]] bool isInterfaceChoice(std::string_view text);

// The highest audio channel a setting may name, whatever the input (from 1).
inline constexpr int maxAudioChannels = 64;
// The players of a Pro DJ Link network are numbered from 1 to this.
inline constexpr int maxProDjLinkPlayer = 6;
// The frame rate of the JSON text "24", "25", "29.97" or "30".
[[nodiscard]] std::optional<FrameRate> frameRateOfText(std::string_view text);

// The settings as the API writes them: "listening", "interface" ("any" or an address),
// "protocols", "priority", "audio_input", "audio_channel" (from 1), "prodjlink_player",
// "prodjlink_rate" ("24", "25", "29.97" or "30").
[[nodiscard]] Json timeCodeSettingsJson(const TimeCodeSettings &settings);
// The settings with a change of that form applied (any subset of its keys); the first field at
// fault otherwise: an unknown key, a value of another type, an unknown protocol, an interface that
// is neither "any" nor an address, a channel or a player out of range, an unknown rate.
[[nodiscard]] std::variant<TimeCodeSettings, FieldFault>
changedTimeCodeSettings(const TimeCodeSettings &current, const Json &change);

// What the API tells of the timecode: the settings, the protocol of the value in use and the
// protocols heard now.
struct TimeCodeStatus {
    TimeCodeSettings settings{};
    std::optional<TimeCodeType> source{};
    std::vector<TimeCodeType> present{};
};

// The settings' form with "source" (a protocol name, or null) and "present" (protocol names).
[[nodiscard]] Json timeCodeStatusJson(const TimeCodeStatus &status);

} // namespace chronel::models
