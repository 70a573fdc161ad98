/*
 * Keeps the Qt event loop turning while a caller waits, and prints lines that a reader on a pipe
 * sees without delay.
 */
#include "bench/common/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace chronel::bench {

bool waitFor(const std::function<bool()> &condition, int timeoutMs, int wakeEveryMs) {
    QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    // WaitForMoreEvents may block for good on a quiet loop; these ticks bring it back to the
    // condition and the deadline.
    wake.start(wakeEveryMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void say(const std::string &line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace chronel::bench
