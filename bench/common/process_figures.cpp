/*
 * Takes its figures from the steady clock, the process's resource usage and limits, and text files
 * under /proc; the functions share no state, and the /proc readers signal failure by their return
 * value.
 */
#include "bench/common/process_figures.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>

#include <chrono>
#include <cstring>

namespace chronel::bench {

std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void raiseFileLimit() {
    rlimit limit{};
    // Raising the soft limit up to the hard one needs no privilege; if the call fails, the old
    // limit simply stays.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Sums all threads since the process started, so a measurement is the difference of two calls.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long statusKiB(const char *field, qint64 pid) {
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // With field "VmRSS:", the line "VmRSS:   5120 kB" trims to "5120 kB" and gives 5120.
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

std::string loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return "?";
    }
    const QList<QByteArray> fields = file.readAll().split(' ');
    // "0.52 0.40 0.31 1/467 9876" gives "0.52 0.40 0.31".
    return fields.size() >= 3 ? (fields[0] + ' ' + fields[1] + ' ' + fields[2]).toStdString() : "?";
}

} // namespace chronel::bench
