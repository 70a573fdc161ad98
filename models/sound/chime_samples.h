#pragma once

#include <cstdint>
#include <vector>

namespace chronel::models {

// The chimes, one for each moment that rings: orange, red, zero, each minute of overtime.
enum class Chime { warning, danger, zero, overtimeMinute };

// The sample rate the chimes are made at, mono.
inline constexpr int chimeSampleRate = 48000;

// A chime as 16-bit mono PCM at chimeSampleRate: a few bell partials per note, each dying away
// exponentially, the loudest sample at volume (0 to 1) of full scale. Sound starts on the very
// first samples, so the chime is heard on the instant it is played; it ends in silence.
[[nodiscard]] std::vector<std::int16_t> chimeSamples(Chime chime, double volume);

} // namespace chronel::models
