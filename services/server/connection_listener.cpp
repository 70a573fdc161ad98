#include "services/server/connection_listener.h"

#include "services/log.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chronel::services {

namespace {

// How long the listener rests when the process is out of descriptors, unless a connection closes
// first.
constexpr int exhaustedPauseMs = 100;
// Waiting connections shed in one go; the rest wait for the next try.
constexpr int maxShedAtOnce = 1024;

int openSpare() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool isOutOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

} // namespace

ConnectionListener::ConnectionListener(Accept accept, QObject *parent)
    : QTcpServer(parent), _accept(std::move(accept)), _spare(openSpare()) {
    _pauseTimer.setSingleShot(true);
    _pauseTimer.setInterval(exhaustedPauseMs);
    connect(&_pauseTimer, &QTimer::timeout, this, &ConnectionListener::_resume);
}

ConnectionListener::~ConnectionListener() {
    if (_spare >= 0) {
        ::close(_spare);
    }
}

bool ConnectionListener::open(const QHostAddress &address, quint16 port) {
    if (!listen(address, port)) {
        return false;
    }
    // Accepted from here rather than by QTcpServer, which would try again at every turn of the
    // loop while no descriptor is free.
    pauseAccepting();
    _notifier = std::make_unique<QSocketNotifier>(QSocketNotifier::Read);
    _notifier->setSocket(socketDescriptor());
    connect(_notifier.get(), &QSocketNotifier::activated, this, &ConnectionListener::_acceptPending);
    _notifier->setEnabled(true);
    return true;
}

void ConnectionListener::resumeIfPaused() {
    if (_pauseTimer.isActive()) {
        _pauseTimer.stop();
        _resume();
    }
}

void ConnectionListener::_resume() {
    _notifier->setEnabled(true);
    _acceptPending();
}

void ConnectionListener::_acceptPending() {
    for (;;) {
        ++_acceptAttempts;
        const int descriptor =
            ::accept4(static_cast<int>(socketDescriptor()), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            if (_exhausted) {
                _exhausted = false;
                logLine(lcServer(), "Serveur: descripteurs de nouveau disponibles, connexions acceptées");
            }
            _accept(descriptor);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED) {
            continue;
        }
        if (error == EAGAIN || error == EWOULDBLOCK) {
            return;
        }
        // Any other failure (out of descriptors, of memory) comes back at once when tried again
        // before something is freed.
        if (isOutOfDescriptors(error)) {
            if (!_exhausted) {
                _exhausted = true;
                logLine(lcServer(),
                        QStringLiteral(
                            "⚠️ Serveur: plus de descripteurs libres (limite %1), connexions refusées")
                            .arg(getdtablesize()));
            }
            _shedPending();
        }
        _pause();
        return;
    }
}

// The spare descriptor makes room to accept each waiting connection and close it at once.
void ConnectionListener::_shedPending() {
    for (int shed = 0; shed < maxShedAtOnce && _spare >= 0; ++shed) {
        ::close(_spare);
        ++_acceptAttempts;
        const int descriptor =
            ::accept4(static_cast<int>(socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        _spare = openSpare();
        if (descriptor < 0) {
            return;
        }
    }
    if (_spare < 0) {
        _spare = openSpare();
    }
}

void ConnectionListener::_pause() {
    _notifier->setEnabled(false);
    _pauseTimer.start();
}

void raiseOpenFileLimit() {
    rlimit limit{};
    // Raises the soft limit to the hard one; a failure leaves it as it was.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace chronel::services
