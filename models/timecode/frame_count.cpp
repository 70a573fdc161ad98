/*
 * Moves times by turning them into a running frame number, adding there and turning the sum back,
 * which leaves carries between units and skipped drop-frame numbers to one pair of helpers. Those
 * two must stay inverses of each other. Durations are worked out in whole numbers, without
 * floating point.
 */
#include "models/timecode/frame_count.h"

namespace chronel::models {

namespace {

constexpr std::int64_t dropFramesPerTenMinutes = 17982; // 10 × 60 × 30 − 9 × 2
constexpr std::int64_t dropFramesPerMinute = 1798;      // 60 × 30 − 2

std::int64_t frameNumber(const TimecodeValue &time, std::int64_t fps, bool drop) {
    const std::int64_t minutes = std::int64_t(time.hours) * 60 + time.minutes;
    std::int64_t number = (minutes * 60 + time.seconds) * fps + time.frames;
    if (drop) {
        // Two numbers are skipped each minute except every tenth: 00:01:00:02 gives 1802 − 2 =
        // 1800, right after 00:00:59:29 at 1799.
        number -= 2 * (minutes - minutes / 10);
    }
    return number;
}

TimecodeValue fromFrameNumber(std::int64_t number, std::int64_t fps, bool drop) {
    if (drop) {
        const std::int64_t tens = number / dropFramesPerTenMinutes;
        const std::int64_t rest = number % dropFramesPerTenMinutes;
        // Puts the skipped numbers back. For 1800, (1800 − 2) / 1798 = 1, so 2 is added and 1802
        // reads as 00:01:00:02.
        number += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / dropFramesPerMinute) : 0);
    }
    return {.hours = unsigned(number / (3600 * fps)),
            .minutes = unsigned(number / (60 * fps) % 60),
            .seconds = unsigned(number / fps % 60),
            .frames = unsigned(number % fps)};
}

} // namespace

unsigned nominalFramesPerSecond(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps24:
        return 24;
    case FrameRate::fps25:
        return 25;
    case FrameRate::fps2997:
    case FrameRate::fps30:
        return 30;
    }
    return 25;
}

TimecodeValue addFrames(const TimecodeValue &time, int frames, FrameRate rate, bool drop) {
    const std::int64_t fps = nominalFramesPerSecond(rate);
    drop = drop && fps == 30;
    const std::int64_t perDay = drop ? 24 * 6 * dropFramesPerTenMinutes : 24 * 3600 * fps;
    std::int64_t number = (frameNumber(time, fps, drop) + frames) % perDay;
    // The remainder keeps the sign: one frame back from midnight is −1, and adding a day gives the
    // last frame.
    if (number < 0) {
        number += perDay;
    }
    return fromFrameNumber(number, fps, drop);
}

std::int64_t framesDurationMs(int frames, FrameRate rate) {
    // 29.97 frames a second is 30000 frames in 1001 seconds.
    const std::int64_t numerator =
        rate == FrameRate::fps2997 ? std::int64_t(frames) * 1'001'000 : std::int64_t(frames) * 1000;
    const std::int64_t denominator = rate == FrameRate::fps2997 ? 30'000 : nominalFramesPerSecond(rate);
    // Rounds up: 4 frames at 29.97 are 4004000 / 30000, about 133.5, so 134 ms.
    return (numerator + denominator - 1) / denominator;
}

std::int64_t signalLossDelayMs(const TimeCodeSignal &signal) {
    return framesDurationMs(signal.type == TimeCodeType::rtpMidi ? 2 : 4, signal.fps);
}

} // namespace chronel::models
