#pragma once

#include <QtGlobal>

#include <cstdint>
#include <string>

namespace chronel::bench {

// CLOCK_MONOTONIC in nanoseconds: one time line for every process of the machine.
[[nodiscard]] std::int64_t monotonicNs();

// CPU time of this process, user and system.
[[nodiscard]] double processCpuSeconds();

// A "<field>: N kB" line of /proc/<pid>/status (pid 0: this process), or -1.
[[nodiscard]] long statusKiB(const char *field, qint64 pid = 0);
[[nodiscard]] inline long residentKiB(qint64 pid = 0) {
    return statusKiB("VmRSS:", pid);
}

// Raises this process's descriptor limit to its hard limit, for benchmarks of many connections.
void raiseFileLimit();

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them, or "?".
[[nodiscard]] std::string loadAverage();

} // namespace chronel::bench
