#pragma once

#include "models/clock.h"
#include "models/remote/remote_command.h"
#include "services/remote/osc_drop_log.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>
#include <vector>

class QUdpSocket;

namespace chronel::services {

class AuthRateLimiter;
class RemoteTokenStore;

// Receives remote commands as OSC messages over UDP: /chronel/<command> with the token as first
// argument. Every datagram is decoded on its own (bundles flattened, never more than
// maxDatagramSize bytes), authenticated and parsed; a command that passes is emitted, everything
// else is dropped with a bounded log line. Nothing is ever sent back: a UDP source address can be
// forged, and an answer would turn the receiver into a reflector.
// Lives on the main thread; its sockets are event sources of that loop.
class OscReceiver : public QObject {
    Q_OBJECT
public:
    // The clock, the token store and the limiter are not owned and must outlive the receiver.
    OscReceiver(const models::Clock &clock, const RemoteTokenStore &tokens, AuthRateLimiter &limiter,
                QObject *parent = nullptr);
    ~OscReceiver() override;

    // Listens on port of the given interface address, and on the loopback so that a controller on
    // this machine reaches it too; an empty address means every IPv4 interface. Closes what was
    // open before. On failure nothing listens and errorText says why.
    bool listen(const QString &interfaceAddress, quint16 port);
    void close();

    [[nodiscard]] bool isListening() const { return !_sockets.empty(); }
    // The last bind failure, empty while listening or closed on purpose.
    [[nodiscard]] const QString &errorText() const { return _errorText; }
    // The addresses bound, as "address:port".
    [[nodiscard]] QStringList boundAddresses() const;
    // The port really bound (the one asked for, or the system's choice for 0); 0 when closed.
    [[nodiscard]] quint16 localPort() const;
    // Datagrams read since creation, dropped ones included.
    [[nodiscard]] quint64 datagramCount() const { return _datagramCount; }

    static constexpr qint64 maxDatagramSize = 8192;
    // Datagrams read per readiness event; the socket signals again while more are waiting.
    static constexpr int maxDatagramsPerEvent = 64;

signals:
    void commandReceived(const chronel::models::RemoteCommand &command, const QString &sender);
    // A datagram or a message from sender was refused, and why (in French, for the operator).
    void commandRefused(const QString &sender, const QString &reason);
    void statusChanged();

private:
    bool _bind(const QString &address, quint16 port);
    void _read(QUdpSocket *socket);
    void _handle(std::span<const std::byte> datagram, const QString &sender);
    // Logs the line (within the log's bounds) and tells who listens of the refusal.
    void _refuse(const QString &sender, const QString &reason, const QString &logLine);

    const RemoteTokenStore &_tokens;
    AuthRateLimiter &_limiter;
    OscDropLog _drops;
    std::vector<QPointer<QUdpSocket>> _sockets;
    QString _errorText;
    QByteArray _buffer; // one datagram at a time, reused
    quint64 _datagramCount = 0;
};

} // namespace chronel::services
