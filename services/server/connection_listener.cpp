/*
 * Passes accepted sockets on as bare descriptors and raises the process's open-file limit.
 */
#include "services/server/connection_listener.h"

#include <sys/resource.h>

namespace chronel::services {

ConnectionListener::ConnectionListener(Accept accept, QObject *parent)
    : QTcpServer(parent), _accept(std::move(accept)) {}

void ConnectionListener::incomingConnection(qintptr descriptor) {
    _accept(static_cast<int>(descriptor));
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
