#pragma once

#include <functional>
#include <string>

namespace chronel::bench {

// Runs the event loop until the condition holds or the time is up. It sleeps between events,
// waking at least every wakeEveryMs to check: a busy wait would count as the measured CPU.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30'000, int wakeEveryMs = 2);

// Lets the event loop run for a while, asleep between events like the program.
void spin(int ms);

// One line on standard output, flushed at once: how a helper process talks to the benchmark.
void say(const std::string &line);

} // namespace chronel::bench
