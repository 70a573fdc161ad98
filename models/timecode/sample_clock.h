#pragma once

#include <cstdint>
#include <optional>

namespace chronel::models {

// When each sample of an audio stream was captured, told from the instants its blocks arrived. A
// block arrives once its last sample is in and never before, but often later, when the system was
// busy: the earliest arrivals are the truth, and a late block is placed where the blocks before it
// say it belongs. A block later than that by more than lateBlockMs (samples were lost, or the stream
// paused) starts the count afresh from its own arrival.
class SampleClock {
public:
    explicit SampleClock(int sampleRate);

    // A block of `count` samples arrived at `arrivalMs`, the wall-clock time of the program's clock.
    void blockArrived(std::int64_t count, std::int64_t arrivalMs);
    // The instant the given sample (counted from the first of the first block; the samples since
    // the last block count as not yet captured) was captured, in whole ms. Before any block: none.
    [[nodiscard]] std::optional<std::int64_t> timeOf(std::int64_t position) const;

    static constexpr double lateBlockMs = 100;

private:
    double _msPerSample;
    std::int64_t _end = 0;        // the samples given so far
    std::optional<double> _endMs; // when the last of them was captured
};

} // namespace chronel::models
