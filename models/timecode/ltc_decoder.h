#pragma once

#include "models/timecode/frame_count.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace chronel::models {

// One frame of linear timecode read from audio.
struct LtcFrame {
    TimecodeValue value{};
    FrameRate rate{FrameRate::fps25};
    bool drop{};
    bool reverse{};             // the audio played backwards
    std::int64_t startSample{}; // where the frame began in the audio given since construction
};

// Reads linear timecode from mono audio samples (−1 to 1) of one sample rate. The frame rate is
// told by how many samples a frame lasts: the nearest of 24, 25 and 30 frames a second, 30 with
// the drop-frame bit read as 29.97 drop frame. Samples may come in blocks of any size.
class LtcDecoder {
public:
    explicit LtcDecoder(int sampleRate);
    ~LtcDecoder();
    LtcDecoder(const LtcDecoder &) = delete;
    LtcDecoder &operator=(const LtcDecoder &) = delete;

    // The frames this block completed, in order.
    [[nodiscard]] std::vector<LtcFrame> write(std::span<const float> samples);
    // The rate of the last frame read.
    [[nodiscard]] std::optional<FrameRate> detectedRate() const { return _rate; }

    // The largest block handed to the decoder at once: more is cut into such blocks.
    static constexpr std::size_t blockSize = 1024;

private:
    struct Library;
    std::unique_ptr<Library> _library;
    int _sampleRate;
    std::int64_t _position = 0;
    std::optional<FrameRate> _rate;
};

// The peak level of a block, in dB relative to full scale; −100 for silence.
[[nodiscard]] double peakLevelDb(std::span<const float> samples);

} // namespace chronel::models
