// Arbitrary bytes as 16-bit audio samples for the linear timecode decoder, in blocks of the sizes an
// audio input gives: no read outside them, every frame within the audio given, times in range.
#include "models/timecode/ltc_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    if (size < 1) {
        return 0;
    }
    // A low sample rate, so that short inputs hold whole frames.
    LtcDecoder decoder(data[0] & 1 ? 8000 : 4000);
    std::vector<float> samples((size - 1) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t sample = 0;
        std::memcpy(&sample, data + 1 + 2 * i, sizeof sample);
        samples[i] = float(sample) / 32768.0f;
    }
    std::int64_t given = 0;
    for (std::size_t at = 0; at < samples.size(); at += 333) {
        const std::size_t count = std::min<std::size_t>(333, samples.size() - at);
        given += std::int64_t(count);
        for (const LtcFrame &frame : decoder.write(std::span<const float>(samples).subspan(at, count))) {
            if (frame.startSample > given || frame.endSample > given || frame.endSample < frame.startSample ||
                frame.value.hours > 99 || frame.value.frames > 99) {
                __builtin_trap();
            }
            // Damaged frames carry any number; the one on the air after them is still in range.
            if (onAirValue(frame).frames > 99) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
