/*
 * Reads the system clock, flooring where duration_cast would round instants before 1970 towards
 * zero.
 */
#include "models/clock.h"

#include <chrono>

namespace chronel::models {

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return floor<milliseconds>(system_clock::now()).time_since_epoch().count();
}

} // namespace chronel::models
