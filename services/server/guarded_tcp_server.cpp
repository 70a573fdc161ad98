#include "services/server/guarded_tcp_server.h"

#include <QMetaMethod>
#include <QTimerEvent>

#include <algorithm>

namespace chronel::services {

namespace {

constexpr qint64 webSocketReadBufferBytes = 256 * 1024;

// Whether the head (lower case) has the header with the token among its comma-separated values.
bool hasHeader(const QByteArray &lowerHead, const QByteArray &name, const QByteArray &token) {
    const QList<QByteArray> lines = lowerHead.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != name) {
            continue;
        }
        const QList<QByteArray> values = line.mid(colon + 1).split(',');
        for (const QByteArray &value : values) {
            if (value.trimmed() == token) {
                return true;
            }
        }
    }
    return false;
}

// The idle timer ticks four times per idle period; four ticks in a row without traffic out close
// the connection, so an idle connection goes between one and one and a quarter periods after its
// last answer. One periodic timer per connection, never restarted on traffic.
constexpr int idleTicksPerPeriod = 4;

} // namespace

GuardedTcpServer::GuardedTcpServer(const ServerLimits &limits, QObject *parent)
    : QTcpServer(parent), _limits(limits) {}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto *socket = new GuardedSocket(_limits, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}

GuardedSocket::GuardedSocket(const ServerLimits &limits, QObject *parent)
    : QTcpSocket(parent), _limits(limits) {
    // Qt stops reading from the system once this much is buffered, so one read never hands the
    // HTTP layer more than a request may hold.
    setReadBufferSize(_limits.maxRequestBytes + 1);
    connect(this, &QIODevice::readyRead, this, &GuardedSocket::_onReadyRead);
    connect(this, &QIODevice::bytesWritten, this, [this] { _active = true; });
    _idleTimer = startTimer(std::max(1, _limits.idleTimeoutMs / idleTicksPerPeriod));
}

GuardedSocket::~GuardedSocket() = default;

void GuardedSocket::_onReadyRead() {
    if (_handedOver || _closeScheduled) {
        return;
    }
    // Runs before the HTTP layer reads, so what is available is exactly what just arrived.
    const qint64 arrived = bytesAvailable();
    if (!_headComplete) {
        _scanHead(peek(arrived));
    }
    _requestBytes += arrived;
    if (_requestBytes > _limits.maxRequestBytes) {
        _close();
    }
}

void GuardedSocket::_scanHead(const QByteArray &bytes) {
    const qsizetype searchFrom = std::max<qsizetype>(0, _head.size() - 3);
    _head.append(bytes);
    qsizetype end = _head.indexOf("\r\n\r\n", searchFrom);
    if (end < 0) {
        end = _head.indexOf("\n\n", searchFrom);
    }
    if (end < 0) {
        return;
    }
    _headComplete = true;
    const QByteArray lower = _head.left(end + 1).toLower();
    _closeAfterAnswer = hasHeader(lower, "connection", "close");
    _upgradeRequested = hasHeader(lower, "upgrade", "websocket") && hasHeader(lower, "connection", "upgrade");
    _head.clear();
}

qint64 GuardedSocket::writeData(const char *data, qint64 size) {
    if (!_handedOver) {
        // An answer is going out: the request it answers is complete.
        _requestBytes = 0;
        _headComplete = false;
        _upgradeRequested = false;
        _head.clear();
        _active = true;
        if (_closeAfterAnswer && !_closeScheduled) {
            _closeScheduled = true;
            // Queued: the whole answer is written within the current event, then the connection
            // closes once it has been sent.
            QMetaObject::invokeMethod(
                this, [this] { disconnectFromHost(); }, Qt::QueuedConnection);
        }
    }
    return QTcpSocket::writeData(data, size);
}

void GuardedSocket::disconnectNotify(const QMetaMethod &signal) {
    // The HTTP layer drops every connection of the socket at once when it hands it to the
    // WebSocket layer, and also when it cannot parse a request and gives up on it.
    if (signal.isValid() || _handedOver || _closeScheduled) {
        return;
    }
    if (_upgradeRequested) {
        _handedOver = true;
        _stopIdleTimer();
        _head.clear();
        setReadBufferSize(webSocketReadBufferBytes);
    } else {
        _close();
    }
}

void GuardedSocket::timerEvent(QTimerEvent *event) {
    if (event->timerId() != _idleTimer) {
        QTcpSocket::timerEvent(event);
        return;
    }
    if (_active) {
        _active = false;
        _quietTicks = 0;
    } else if (++_quietTicks >= idleTicksPerPeriod) {
        _close();
    }
}

void GuardedSocket::_stopIdleTimer() {
    if (_idleTimer != 0) {
        killTimer(_idleTimer);
        _idleTimer = 0;
    }
}

void GuardedSocket::_close() {
    if (_closeScheduled) {
        return;
    }
    _closeScheduled = true;
    _stopIdleTimer();
    // Queued so that the HTTP layer, which may be reading this socket right now, never sees it
    // vanish under it; it gets at most one bounded read more.
    QMetaObject::invokeMethod(
        this,
        [this] {
            abort();
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace chronel::services
