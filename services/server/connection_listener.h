#pragma once

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace chronel::services {

// The listening socket: hands every accepted connection over as its bare descriptor, which the
// receiver then owns. When the process has no descriptor left it stops accepting for a moment
// instead of trying again at every turn of the loop, and sheds the waiting connections through a
// descriptor it keeps spare, so that their clients learn at once and try again later.
class ConnectionListener : public QTcpServer {
    Q_OBJECT
public:
    using Accept = std::function<void(int descriptor)>;
    explicit ConnectionListener(Accept accept, QObject *parent = nullptr);
    ~ConnectionListener() override;

    // Listens on the address and port, then accepts from here; false as QTcpServer::listen.
    [[nodiscard]] bool open(const QHostAddress &address, quint16 port);

    // Accepts again at once if the listener is paused for want of descriptors (one was just freed).
    void resumeIfPaused();
    // Calls to accept() made since the start, successful or not.
    [[nodiscard]] std::uint64_t acceptAttempts() const { return _acceptAttempts; }

private:
    void _acceptPending();
    void _shedPending();
    void _pause();
    void _resume();

    Accept _accept;
    std::unique_ptr<QSocketNotifier> _notifier;
    QTimer _pauseTimer;
    int _spare = -1;
    bool _exhausted = false;
    std::uint64_t _acceptAttempts = 0;
};

// Lets the process open as many descriptors as the system allows it, so that the connection caps
// can be reached (the usual first limit is 1,024).
void raiseOpenFileLimit();

} // namespace chronel::services
