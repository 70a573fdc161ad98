/*
 * Synthesises the show's chimes as signed 16-bit samples. notesOf picks the notes of a chime;
 * chimeSamples adds their bell partials into a buffer of doubles, fades the end, and only then
 * measures the peak and scales to the wanted volume. No state is kept between calls, so the same
 * chime and volume give the same samples.
 */
#include "models/sound/chime_samples.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace chronel::models {

namespace {

struct Note {
    double startS{};
    double hz{};
};

// Partials of a small bell: frequency ratio to the note, weight and decay time constant.
struct Partial {
    double ratio{};
    double weight{};
    double decayS{};
};
// The ratios are not whole numbers, which gives the metallic colour, and the higher partials are
// weaker and die sooner. For a note of 880 Hz the second one sounds at about 2429 Hz.
constexpr Partial bellPartials[] = {
    {1.0, 1.0, 0.45}, {2.76, 0.45, 0.22}, {5.40, 0.22, 0.11}, {8.93, 0.10, 0.06}};
constexpr double attackS = 0.003; // a few milliseconds of ramp, so the start does not click
constexpr double tailS = 0.9;     // each note sounds this long
constexpr double fadeS = 0.15;    // the last of it fades to silence, so the end does not click

std::span<const Note> notesOf(Chime chime) {
    // Static, so that the returned span still points at live notes after the call. Notes must be
    // in order of start, as chimeSamples takes the length from the last one.
    static constexpr Note warning[] = {{0.0, 880.0}};
    static constexpr Note danger[] = {{0.0, 988.0}, {0.18, 988.0}};
    static constexpr Note zero[] = {{0.0, 1319.0}, {0.16, 1047.0}, {0.32, 784.0}};
    static constexpr Note overtime[] = {{0.0, 660.0}};
    switch (chime) {
    case Chime::warning:
        return warning;
    case Chime::danger:
        return danger;
    case Chime::zero:
        return zero;
    case Chime::overtimeMinute:
        return overtime;
    }
    return warning;
}

} // namespace

std::vector<std::int16_t> chimeSamples(Chime chime, double volume) {
    const std::span<const Note> notes = notesOf(chime);
    // For the zero chime this is 0.32 + 0.9 = 1.22 seconds.
    const double lengthS = notes.back().startS + tailS;
    const auto count = static_cast<std::size_t>(lengthS * chimeSampleRate);
    std::vector<double> mix(count, 0.0);
    for (const Note &note : notes) {
        const auto first = static_cast<std::size_t>(note.startS * chimeSampleRate);
        // Runs to the end of the buffer, so earlier notes ring on beneath later ones and the
        // values add up.
        for (std::size_t i = first; i < count; ++i) {
            const double t = static_cast<double>(i - first) / chimeSampleRate;
            const double attack = std::min(1.0, t / attackS);
            double value = 0.0;
            for (const Partial &partial : bellPartials) {
                value += partial.weight * std::exp(-t / partial.decayS) *
                         std::sin(2.0 * std::numbers::pi * note.hz * partial.ratio * t);
            }
            mix[i] += attack * value;
        }
    }
    const auto fade = static_cast<std::size_t>(fadeS * chimeSampleRate);
    for (std::size_t i = 0; i < fade; ++i) {
        // Works backwards from the last sample, whose factor is 0; the factor is 0.5 halfway and
        // close to 1 where the fade begins.
        mix[count - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fade);
    }
    double peak = 0.0;
    for (const double value : mix) {
        peak = std::max(peak, std::abs(value));
    }
    // Dividing by the peak makes every chime reach the same level however its notes overlap: a
    // volume of 0.5 peaks near 16384. A silent mix gets 0 instead of a division by zero.
    const double scale = peak > 0.0 ? std::clamp(volume, 0.0, 1.0) * 32767.0 / peak : 0.0;
    std::vector<std::int16_t> samples(count);
    std::transform(mix.begin(), mix.end(), samples.begin(), [scale](double value) {
        return static_cast<std::int16_t>(std::lround(std::clamp(value * scale, -32767.0, 32767.0)));
    });
    return samples;
}

} // namespace chronel::models
