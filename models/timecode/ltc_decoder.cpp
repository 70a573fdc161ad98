#include "models/timecode/ltc_decoder.h"

#include <ltc.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace chronel::models {

namespace {

// Frames the library holds between two reads; a block of blockSize samples completes at most one
// at any rate this decoder tells apart, so a few are plenty.
constexpr int queueSize = 8;

// A frame that lasts its nominal time to within this share is taken as playing at that rate.
constexpr double nominalSpeedTolerance = 0.015;

// The count of frames a second nearest to how long a frame lasted, and whether it lasted that
// count's own time.
std::pair<unsigned, bool> nearestCount(double samplesPerFrame, int sampleRate) {
    const double fps = samplesPerFrame > 0 ? sampleRate / samplesPerFrame : 25.0;
    unsigned nearest = 25;
    for (const unsigned candidate : {24u, 25u, 30u}) {
        if (std::abs(fps - candidate) < std::abs(fps - nearest)) {
            nearest = candidate;
        }
    }
    // 29.97 frames a second counts 30.
    const double nominal = nearest == 30 && std::abs(fps - 29.97) < std::abs(fps - 30) ? 29.97 : nearest;
    return {nearest, std::abs(fps / nominal - 1) <= nominalSpeedTolerance};
}

} // namespace

struct LtcDecoder::Library {
    LTCDecoder *decoder = nullptr;
    ~Library() {
        if (decoder) {
            ltc_decoder_free(decoder);
        }
    }
};

LtcDecoder::LtcDecoder(int sampleRate)
    : _library(std::make_unique<Library>()), _sampleRate(std::max(sampleRate, 1)) {
    // The library wants the samples a frame lasts at the slowest rate: it only sizes its first guess.
    _library->decoder = ltc_decoder_create(_sampleRate / 24, queueSize);
}

LtcDecoder::~LtcDecoder() = default;

std::vector<LtcFrame> LtcDecoder::write(std::span<const float> samples) {
    std::vector<LtcFrame> frames;
    if (!_library->decoder) {
        return frames;
    }
    std::array<float, blockSize> block{};
    while (!samples.empty()) {
        const std::size_t count = std::min(samples.size(), blockSize);
        // The library reads the samples as values from −1 to 1 and writes nothing back, but takes
        // them through a pointer to non-const; a copy also clamps what lies outside.
        for (std::size_t i = 0; i < count; ++i) {
            const float sample = samples[i];
            block[i] = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        }
        ltc_decoder_write_float(_library->decoder, block.data(), count, _position);
        _position += std::int64_t(count);
        samples = samples.subspan(count);

        LTCFrameExt read{};
        while (ltc_decoder_read(_library->decoder, &read) > 0) {
            SMPTETimecode time{};
            ltc_frame_to_time(&time, &read.ltc, 0);
            const TimecodeValue value{time.hours, time.mins, time.secs, time.frame};
            const bool reverse = read.reverse != 0;
            _countRate(value, reverse, double(read.off_end - read.off_start + 1), read.ltc.dfbit != 0);
            const FrameRate rate = *_rate;
            // The library can place a damaged frame past the audio given so far; no frame lies
            // outside it.
            const std::int64_t start = std::clamp<std::int64_t>(read.off_start, 0, _position);
            frames.push_back({.value = value,
                              .rate = rate,
                              .drop = rate == FrameRate::fps2997,
                              .reverse = reverse,
                              .rateCounted = _rateCounted,
                              .startSample = start,
                              .endSample = std::clamp<std::int64_t>(read.off_end + 1, start, _position)});
        }
    }
    return frames;
}

void LtcDecoder::_countRate(const TimecodeValue &value, bool reverse, double samplesPerFrame, bool dropBit) {
    // Frames a second told by the number wrapping to the next second; backwards, the frame before
    // in the count is the one read now.
    std::optional<unsigned> wrapped;
    if (_previous) {
        const TimecodeValue &earlier = reverse ? value : *_previous;
        const TimecodeValue &later = reverse ? *_previous : value;
        if (later.frames < earlier.frames && later.seconds == (earlier.seconds + 1) % 60) {
            wrapped = earlier.frames + 1;
        }
    }
    _previous = value;
    unsigned count = 0;
    if (_rate) {
        count = nominalFramesPerSecond(*_rate);
    } else {
        const auto [nearest, atNominalSpeed] = nearestCount(samplesPerFrame, _sampleRate);
        count = nearest;
        _rateCounted = atNominalSpeed;
    }
    if (wrapped && (*wrapped == 24 || *wrapped == 25 || *wrapped == 30)) {
        count = *wrapped;
        _rateCounted = true;
    }
    if (value.frames >= count) {
        count = value.frames >= 25 ? 30 : 25;
        _rateCounted = _rateCounted || count == 30;
    }
    // Drop frame exists at 30 frames a second only.
    if (dropBit) {
        _rate = FrameRate::fps2997;
        _rateCounted = true;
        return;
    }
    _rate = count == 24 ? FrameRate::fps24 : count == 25 ? FrameRate::fps25 : FrameRate::fps30;
}

TimecodeValue onAirValue(const LtcFrame &frame) {
    const TimecodeValue next = addFrames(frame.value, frame.reverse ? -1 : 1, frame.rate, frame.drop);
    // 24 and the numbers above it exist at some rates only.
    if (!frame.rateCounted && (next.seconds != frame.value.seconds || next.frames >= 24)) {
        return frame.value;
    }
    return next;
}

double peakLevelDb(std::span<const float> samples) {
    float peak = 0;
    for (const float sample : samples) {
        if (std::isfinite(sample)) {
            peak = std::max(peak, std::abs(sample));
        }
    }
    return peak > 1e-5f ? std::max(-100.0, 20.0 * std::log10(double(peak))) : -100.0;
}

} // namespace chronel::models
