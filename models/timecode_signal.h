#pragma once

#include "models/json_read.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chronel::models {

enum class TimeCodeType { artnet, proDjLink, rtpMidi, ltc };
enum class FrameRate { fps24, fps25, fps2997, fps30 };

[[nodiscard]] std::string_view timeCodeTypeName(TimeCodeType type);
[[nodiscard]] std::string_view frameRateName(FrameRate rate);
// What the window shows an operator: "Art-Net", "Pro DJ Link", "RTP-MIDI", "LTC (audio)"; and
// "24 i/s", "25 i/s", "29,97 i/s", "30 i/s".
[[nodiscard]] std::string_view timeCodeTypeLabel(TimeCodeType type);
[[nodiscard]] std::string_view frameRateLabel(FrameRate rate);
// The JSON text of a frame rate: "24", "25", "29.97", "30".
[[nodiscard]] std::string_view frameRateText(FrameRate rate);

// The last timecode received from the network.
struct TimeCodeSignal {
    TimeCodeType type{TimeCodeType::artnet};
    std::string tc{}; // "HH:MM:SS:FF", each part at least two digits
    FrameRate fps{FrameRate::fps25};
    bool drop{};
    std::string source{};
    std::int64_t timestamp{}; // local wall-clock ms of reception

    [[nodiscard]] Json toJson() const;
};

// Whether the signal starts a new source for the show: none was held, or it comes from another
// source, protocol or rate. Only such a signal is logged, not every frame.
[[nodiscard]] bool startsNewSource(const std::optional<TimeCodeSignal> &held, const TimeCodeSignal &next);

// The frames a second of a rate's JSON text, as the displays receive it ("25", "29.97" for
// 30000/1001); 0 for a text that is no number.
[[nodiscard]] double framesPerSecond(std::string_view rateText);
// The frame count an "HH:MM:SS:FF" label stands for at the nominal rate of `fps` (rounded): ':', ';'
// or '.' between the four parts, one to six digits each; none for anything else.
[[nodiscard]] std::optional<double> labelFrames(std::string_view label, double fps);

} // namespace chronel::models
