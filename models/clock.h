#pragma once

#include <cstdint>

namespace chronel::models {

// The one source of wall-clock time: milliseconds since the Unix epoch (microseconds divided by
// 1000, rounded towards minus infinity). Everything that needs "now" takes a Clock so tests can
// move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowMs() const override;
};

// A clock that only moves when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'700'000'000'000) : _now(startMs) {}
    [[nodiscard]] std::int64_t nowMs() const override { return _now; }
    void set(std::int64_t ms) { _now = ms; }
    void advance(std::int64_t ms) { _now += ms; }

private:
    std::int64_t _now;
};

} // namespace chronel::models
