#pragma once

#include "services/server/server_limits.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace chronel::services {

// The listening socket handed to the HTTP server. Its connections are GuardedSockets, so the
// limits on request size and idle time hold whatever the HTTP layer does.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const ServerLimits &limits, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ServerLimits _limits;
};

// One HTTP connection. It sees every received byte before the HTTP layer does (its readyRead slot
// is connected first) and every written byte (writeData), and closes the connection when a
// request grows past the limit or when no request completes within the idle time. Once the HTTP
// layer lets go of it for a WebSocket upgrade, the WebSocket's own caps apply instead.
// Owned by its GuardedTcpServer; lives on the main thread.
class GuardedSocket : public QTcpSocket {
    Q_OBJECT
public:
    GuardedSocket(const ServerLimits &limits, QObject *parent);
    ~GuardedSocket() override;

protected:
    qint64 writeData(const char *data, qint64 size) override;
    void disconnectNotify(const QMetaMethod &signal) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void _onReadyRead();
    void _scanHead(const QByteArray &bytes);
    void _stopIdleTimer();
    void _close();

    ServerLimits _limits;
    qint64 _requestBytes = 0;
    QByteArray _head;
    bool _headComplete = false;
    bool _upgradeRequested = false;
    bool _closeAfterAnswer = false;
    bool _closeScheduled = false;
    bool _handedOver = false;
    bool _active = false;
    int _quietTicks = 0;
    int _idleTimer = 0;
};

} // namespace chronel::services
