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

FrameRate nearestRate(double samplesPerFrame, int sampleRate, bool dropBit) {
    const double fps = samplesPerFrame > 0 ? sampleRate / samplesPerFrame : 25.0;
    static constexpr std::array<std::pair<double, FrameRate>, 3> rates{
        {{24.0, FrameRate::fps24}, {25.0, FrameRate::fps25}, {30.0, FrameRate::fps30}}};
    FrameRate nearest = FrameRate::fps25;
    double distance = 1e9;
    for (const auto &[candidate, rate] : rates) {
        if (std::abs(fps - candidate) < distance) {
            distance = std::abs(fps - candidate);
            nearest = rate;
        }
    }
    return nearest == FrameRate::fps30 && dropBit ? FrameRate::fps2997 : nearest;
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
            const bool dropBit = read.ltc.dfbit != 0;
            const FrameRate rate =
                nearestRate(double(read.off_end - read.off_start + 1), _sampleRate, dropBit);
            _rate = rate;
            frames.push_back({.value = {time.hours, time.mins, time.secs, time.frame},
                              .rate = rate,
                              .drop = rate == FrameRate::fps2997,
                              .reverse = read.reverse != 0,
                              // The library can place a damaged frame's start past the audio
                              // given so far; no frame starts outside it.
                              .startSample = std::clamp<std::int64_t>(read.off_start, 0, _position)});
        }
    }
    return frames;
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
