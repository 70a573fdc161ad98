/*
 * Carries SIGTERM and SIGINT from a signal handler into the Qt event loop through a pipe. The
 * handler gets no object, so the pipe and the previous handlers are file-level state shared with
 * the one active watcher.
 */
#include "services/platform/termination_signals.h"

#include "services/log.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace chronel::services {

namespace {

// The pipe between the handler and the loop: [0] read by the loop, [1] written by the handler.
std::array<int, 2> wakeup{-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onSignal(int number) {
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    (void)!::write(wakeup[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    // A valid descriptor means another watcher is active. O_NONBLOCK keeps the handler from
    // stalling on a full pipe and lets _readSignals() stop on an empty one.
    if (wakeup[0] >= 0 || ::pipe2(wakeup.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        logLine(lcWindow(), "⚠️ Arrêt: les signaux SIGTERM et SIGINT ne sont pas suivis");
        return;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
    _notifier = std::make_unique<QSocketNotifier>(wakeup[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::_readSignals);
}

TerminationSignals::~TerminationSignals() {
    // Without a notifier this object installed nothing, and the pipe may belong to another
    // watcher.
    if (!_notifier) {
        return;
    }
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // The handlers are restored first so none writes to a closed pipe, and the notifier goes
    // before the descriptor it watches.
    _notifier.reset();
    ::close(wakeup[0]);
    ::close(wakeup[1]);
    wakeup = {-1, -1};
}

void TerminationSignals::_readSignals() {
    unsigned char byte = 0;
    while (::read(wakeup[0], &byte, 1) == 1) {
        emit terminationRequested(byte == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM"));
    }
}

} // namespace chronel::services
