#pragma once

#include "models/timecode_signal.h"

#include <cstdint>

namespace chronel::models {

// One time of day in timecode units.
struct TimecodeValue {
    unsigned hours{};
    unsigned minutes{};
    unsigned seconds{};
    unsigned frames{};

    friend bool operator==(const TimecodeValue &, const TimecodeValue &) = default;
};

// The frames counted in one second of the rate: 24, 25, 30 (29.97 counts 30 numbers a second).
[[nodiscard]] unsigned nominalFramesPerSecond(FrameRate rate);

// The time moved by a number of frames (negative: back), wrapping at 24 hours. With drop, the
// frame numbers 0 and 1 of every minute not divisible by ten do not exist and are skipped.
[[nodiscard]] TimecodeValue addFrames(const TimecodeValue &time, int frames, FrameRate rate, bool drop);

// How long the given number of frames lasts at the rate, in whole milliseconds rounded up.
[[nodiscard]] std::int64_t framesDurationMs(int frames, FrameRate rate);

// How long a signal stays live without a new one: four frames of its rate; MIDI Time Code, which
// sends four quarter frames each frame while running, counts as stopped after two.
[[nodiscard]] std::int64_t signalLossDelayMs(const TimeCodeSignal &signal);

} // namespace chronel::models
