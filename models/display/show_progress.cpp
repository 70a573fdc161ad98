/*
 * Works out how much of the running order is done and puts it into words. computeShowProgress sums
 * the durations, then counts those before the current timer and the part of the current one that
 * has run. progressBand decides from the resulting integers, while percentText takes the fraction.
 * The sums saturate, so extreme durations stop at the limit instead of overflowing.
 */
#include "models/display/show_progress.h"

#include "models/time_arithmetic.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace chronel::models {

namespace {

// A duration read from a file may be negative; it then counts as nothing done and nothing to do.
std::int64_t heldBetween(std::int64_t value, std::int64_t low, std::int64_t high) {
    // std::clamp is undefined when high is below low; here a duration of -5000 turns the range
    // into 0 to 0.
    return std::max(low, std::min(value, std::max(low, high)));
}

std::int64_t liveRemainingMs(const TransportState &transport, std::int64_t nowMs) {
    return transport.running ? transport.liveRemainingMs(nowMs) : transport.remainingMs;
}

} // namespace

ShowProgress computeShowProgress(const RoomState &state, std::int64_t nowMs) {
    const std::vector<Chronel> &timers = *state.timers;
    ShowProgress progress;
    progress.timerCount = static_cast<int>(timers.size());
    for (const Chronel &timer : timers) {
        progress.totalMs = saturatingAdd(progress.totalMs, timer.durationMs);
    }
    progress.visible = !timers.empty() && progress.totalMs > 0;
    // Leaving here keeps the division below away from a zero total; hasCurrent and position then
    // stay at their defaults even when a current id is set.
    if (!progress.visible) {
        return progress;
    }

    std::int64_t elapsed = 0;
    if (state.currentId) {
        progress.hasCurrent = true;
        const int index = state.indexOf(*state.currentId);
        for (int i = 0; i < index; ++i) {
            elapsed = saturatingAdd(elapsed, timers[static_cast<std::size_t>(i)].durationMs);
        }
        // When the id names no timer, index is -1: nothing counts as elapsed and position becomes
        // 0.
        if (index >= 0) {
            const std::int64_t duration = timers[static_cast<std::size_t>(index)].durationMs;
            // With a duration of 300000 and 350000 left after time was added, done is -50000 and
            // is held at 0.
            const std::int64_t done = saturatingSub(duration, liveRemainingMs(state.transport, nowMs));
            elapsed = saturatingAdd(elapsed, heldBetween(done, 0, duration));
        }
        progress.position = index + 1;
    }
    progress.elapsedMs = heldBetween(elapsed, 0, progress.totalMs);
    // elapsedMs lies between 0 and totalMs by now, so the two parts add up exactly to the total.
    progress.leftMs = progress.totalMs - progress.elapsedMs;
    progress.fraction =
        std::clamp(static_cast<double>(progress.elapsedMs) / static_cast<double>(progress.totalMs), 0.0, 1.0);
    return progress;
}

ProgressBand progressBand(const ShowProgress &progress) {
    // In whole milliseconds, so that exactly half or exactly 80 % never falls a rounding short.
    const detail::WideMs elapsed = progress.elapsedMs;
    const detail::WideMs total = progress.totalMs;
    // The higher band is tested first, since 80 % also passes the test for half. 240000 of 300000
    // gives 2400000 on both sides and is late.
    if (elapsed * 10 >= total * 8) {
        return ProgressBand::late;
    }
    if (elapsed * 2 >= total) {
        return ProgressBand::middle;
    }
    return ProgressBand::early;
}

std::string percentText(double fraction) {
    // to_chars ignores the process locale, which would write a comma under a French one.
    std::array<char, 32> digits{};
    const double percent = std::clamp(fraction, 0.0, 1.0) * 100.0;
    // The percentage is at most 100.0, five characters, so the buffer suffices and the error code
    // is not read.
    const auto written =
        std::to_chars(digits.data(), digits.data() + digits.size(), percent, std::chars_format::fixed, 1);
    return std::string(digits.data(), written.ptr) + "% complété";
}

std::string timerCountText(int count) {
    // Zero takes the singular, as French does.
    return std::to_string(count) + (count >= 2 ? " timers au total" : " timer au total");
}

} // namespace chronel::models
