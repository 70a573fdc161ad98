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
    bool reverse{}; // the audio played backwards
    // The rate was told by the frame numbers (a wrap, a number only 30 has, drop frame) or by a first
    // frame that lasted its rate's own time; not guessed from audio played faster or slower.
    bool rateCounted{};
    std::int64_t startSample{}; // where the frame began in the audio given since construction
    std::int64_t endSample{};   // where it ended, its last bit read: the next frame begins there
};

// The frame on the air when the given one has just ended: the next one, or the one before when the
// audio plays backwards. While the rate is only guessed, the frame read stands for one that would
// begin another second, whose number the rate decides.
[[nodiscard]] TimecodeValue onAirValue(const LtcFrame &frame);

// Reads linear timecode from mono audio samples (−1 to 1) of one sample rate. Samples may come in
// blocks of any size. The frame rate is told by the frame numbers, not by how long a frame lasts:
// audio played faster or slower (varispeed) keeps its rate. The numbers wrap to 0 after 23, 24 or
// 29 each second; a frame numbered past the rate held raises it; with the drop-frame bit, 30 is
// 29.97 drop frame. Until the first wrap, the rate is the nearest of 24, 25 and 30 to how long the
// first frame lasted, raised by the numbers seen; it counts as told when that frame lasted its
// rate's own time, within 1.5 %.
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
    bool _rateCounted = false;
    std::optional<TimecodeValue> _previous; // the frame read before, for the wrap of its number

    void _countRate(const TimecodeValue &value, bool reverse, double samplesPerFrame, bool dropBit);
};

// The peak level of a block, in dB relative to full scale; −100 for silence.
[[nodiscard]] double peakLevelDb(std::span<const float> samples);

} // namespace chronel::models
