#include "models/timecode/sample_clock.h"

#include <algorithm>
#include <cmath>

namespace chronel::models {

namespace {

// How fast the estimate follows blocks that all come late, in ms per ms of audio: the audio's clock
// and the program's drift apart by far less, and a lost stretch of samples is caught up in seconds.
constexpr double followRate = 0.01;

} // namespace

SampleClock::SampleClock(int sampleRate) : _msPerSample(1000.0 / std::max(sampleRate, 1)) {}

void SampleClock::blockArrived(std::int64_t count, std::int64_t arrivalMs) {
    count = std::max<std::int64_t>(count, 0);
    _end += count;
    const double arrival = double(arrivalMs);
    if (!_endMs) {
        _endMs = arrival;
        return;
    }
    const double duration = double(count) * _msPerSample;
    const double expected = *_endMs + duration;
    const double late = arrival - expected;
    if (late <= 0 || late > lateBlockMs) {
        _endMs = arrival;
    } else {
        _endMs = expected + std::min(late, duration * followRate);
    }
}

std::optional<std::int64_t> SampleClock::timeOf(std::int64_t position) const {
    if (!_endMs) {
        return std::nullopt;
    }
    return std::int64_t(std::llround(*_endMs - double(_end - position) * _msPerSample));
}

} // namespace chronel::models
