/*
 * Turns UDP datagrams into parsed commands and reports the refused ones. listen() fills _sockets
 * through _bind(), which ties each socket's readyRead to _read(); that one copies a bounded batch,
 * datagram by datagram, into the shared _buffer and hands each to _handle(). There the sender's
 * block is checked first, then the packet is decoded, and each message is authenticated before its
 * command is parsed and emitted. The sockets are held through QPointer because slots connected to
 * these signals may call listen() or close() while a read is still on the stack.
 */
#include "services/remote/osc_receiver.h"

#include "services/log.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/osc_packet.h"
#include "services/remote/remote_token_store.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <variant>

namespace chronel::services {

namespace {

QString senderText(const QHostAddress &address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// Reads the error kept by the socket, so it must run before that socket is deleted.
QString bindError(const QUdpSocket &socket, const QString &address, quint16 port) {
    switch (socket.error()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Port UDP %1 déjà utilisé").arg(port);
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("Adresse %1 absente de cette machine").arg(address);
    default:
        return socket.errorString();
    }
}

} // namespace

OscReceiver::OscReceiver(const models::Clock &clock, const RemoteTokenStore &tokens, AuthRateLimiter &limiter,
                         QObject *parent)
    : QObject(parent), _tokens(tokens), _limiter(limiter), _drops(clock),
      _buffer(maxDatagramSize, Qt::Uninitialized) {}

OscReceiver::~OscReceiver() = default;

bool OscReceiver::listen(const QString &interfaceAddress, quint16 port) {
    // Taken before _sockets is cleared, since isListening() looks at nothing else.
    const bool wasListening = isListening();
    for (QPointer<QUdpSocket> &socket : _sockets) {
        if (socket) {
            socket->close();
            // Not deleted at once: a rebind may come from within one of the socket's own handlers.
            socket->deleteLater();
        }
    }
    // The old sockets are closed by now, so their port is free for the binds below even though the
    // objects still wait for deletion.
    _sockets.clear();
    _errorText.clear();

    QStringList addresses;
    if (interfaceAddress.isEmpty()) {
        // Any IPv4 covers the loopback as well, so no second socket is added here.
        addresses << QHostAddress(QHostAddress::AnyIPv4).toString();
    } else {
        addresses << interfaceAddress;
        // When the loopback itself is asked for it is not listed twice: a second exclusive bind on
        // the same address and port would fail and take the whole listen() down with it.
        if (QHostAddress(interfaceAddress) != QHostAddress(QHostAddress::LocalHost)) {
            addresses << QHostAddress(QHostAddress::LocalHost).toString();
        }
    }
    bool ok = true;
    for (const QString &address : addresses) {
        if (!_bind(address, port)) {
            ok = false;
            break;
        }
    }
    // All or nothing: if the interface was bound but the loopback was not, the first socket goes
    // too and isListening() is false. Plain delete is enough, as these sockets were made in this
    // call and none of their handlers can be running.
    if (!ok) {
        for (QPointer<QUdpSocket> &socket : _sockets) {
            delete socket.data();
        }
        _sockets.clear();
        logLine(lcRemote(), QStringLiteral("❌ OSC: écoute impossible: ") + _errorText);
    } else {
        logLine(lcRemote(),
                QStringLiteral("✅ OSC: écoute sur ") + boundAddresses().join(QStringLiteral(", ")));
    }
    // A new start, the loss of an earlier one and a fresh error text each change what the
    // accessors give.
    if (ok || wasListening || !_errorText.isEmpty()) {
        emit statusChanged();
    }
    return ok;
}

bool OscReceiver::_bind(const QString &address, quint16 port) {
    QHostAddress host;
    // Takes a numeric IPv4 address only: setAddress() does no name lookup, so "localhost" is
    // refused, and an IPv6 address fails the protocol check.
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        _errorText = QStringLiteral("Adresse %1 invalide").arg(address);
        return false;
    }
    auto *socket = new QUdpSocket(this);
    // Not shared: a port held by another program must fail here, not split the traffic.
    if (!socket->bind(host, port, QAbstractSocket::DontShareAddress)) {
        _errorText = bindError(*socket, address, port);
        delete socket;
        return false;
    }
    _sockets.emplace_back(socket);
    // The connection ends with the socket, so the raw pointer captured is valid whenever the
    // lambda starts.
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { _read(socket); });
    return true;
}

void OscReceiver::close() {
    // Worked out before the state is cleared. Closing after a failed listen() still signals,
    // because the error text goes away; closing an idle receiver with no error stays silent.
    const bool changed = isListening() || !_errorText.isEmpty();
    if (isListening()) {
        logLine(lcRemote(), "OSC: arrêt de l'écoute");
    }
    for (QPointer<QUdpSocket> &socket : _sockets) {
        if (socket) {
            socket->close();
            socket->deleteLater();
        }
    }
    _sockets.clear();
    _errorText.clear();
    if (changed) {
        emit statusChanged();
    }
}

QStringList OscReceiver::boundAddresses() const {
    QStringList addresses;
    for (const QPointer<QUdpSocket> &socket : _sockets) {
        if (socket) {
            addresses << socket->localAddress().toString() + QLatin1Char(':') +
                             QString::number(socket->localPort());
        }
    }
    return addresses;
}

quint16 OscReceiver::localPort() const {
    // Reads the first socket, the one for the address asked for; the loopback comes second.
    return !_sockets.empty() && _sockets.front() ? _sockets.front()->localPort() : 0;
}

void OscReceiver::_read(QUdpSocket *socket) {
    // A slot run from _handle() may close or delete this socket. Deletion empties the guard, and a
    // closed socket reports no pending datagrams, so the loop ends either way.
    const QPointer<QUdpSocket> guard(socket);
    for (int i = 0; i < maxDatagramsPerEvent && guard && socket->hasPendingDatagrams(); ++i) {
        const qint64 pending = socket->pendingDatagramSize();
        QHostAddress from;
        ++_datagramCount;
        _drops.rollWindow();
        if (pending > maxDatagramSize) {
            // A read of zero bytes still takes the datagram off the queue and gives its sender;
            // left in place it would come up again on the next pass. A datagram of exactly 8192
            // bytes is not concerned and is read whole.
            socket->readDatagram(nullptr, 0, &from);
            _refuse(senderText(from), QStringLiteral("paquet trop grand (%1 octets)").arg(pending),
                    QStringLiteral("OSC: paquet de %1 octets ignoré de %2 (trop grand)")
                        .arg(pending)
                        .arg(senderText(from)));
            continue;
        }
        const qint64 size = socket->readDatagram(_buffer.data(), _buffer.size(), &from);
        if (size < 0) {
            return;
        }
        // The span stops at the bytes just received: _buffer keeps its full length, and what lies
        // beyond size is left over from earlier datagrams.
        _handle(std::as_bytes(std::span(_buffer.constData(), std::size_t(size))), senderText(from));
    }
}

// The parameter logLine hides the free function of that name in this body; the text goes through
// _drops instead.
void OscReceiver::_refuse(const QString &sender, const QString &reason, const QString &logLine) {
    _drops.log(logLine);
    emit commandRefused(sender, reason);
}

void OscReceiver::_handle(std::span<const std::byte> datagram, const QString &sender) {
    // Comes before decoding, so a blocked sender costs no parsing.
    if (_limiter.isBlocked(sender)) {
        _refuse(sender, QStringLiteral("trop d'échecs d'authentification"),
                QStringLiteral("OSC: paquet ignoré de %1 (trop d'échecs d'authentification)").arg(sender));
        return;
    }
    const OscPacket packet = decodeOscPacket(datagram);
    if (packet.error) {
        const QString error = QString::fromStdString(*packet.error);
        _refuse(sender, error, QStringLiteral("OSC: paquet rejeté de %1: %2").arg(sender, error));
        return;
    }
    for (const OscMessage &message : packet.messages) {
        const OscCommandRequest request = oscCommandRequest(message);
        // A malformed message without a token is refused but not counted as a failed
        // authentication. One that carries a token goes on, so a wrong token counts even when the
        // rest is malformed.
        if (request.error && !request.token) {
            const QString error = QString::fromStdString(*request.error);
            _refuse(sender, error, QStringLiteral("OSC: message rejeté de %1: %2").arg(sender, error));
            continue;
        }
        // Asked again for each message, because earlier ones in the same bundle may have just used
        // up the sender's allowance. The rest of the bundle is then dropped, so packing many
        // guesses into one datagram does not get round the limit.
        if (_limiter.isBlocked(sender)) {
            return;
        }
        if (!request.token || !_tokens.matches(QString::fromStdString(*request.token))) {
            // The limiter logs the failure with the sender, never with what it presented.
            _limiter.recordFailure(sender);
            emit commandRefused(sender, QStringLiteral("jeton invalide"));
            continue;
        }
        // The token has matched by now, so this error and the parse errors below are reported
        // without recording a failure against the sender.
        if (request.error) {
            const QString error = QString::fromStdString(*request.error);
            _refuse(sender, error, QStringLiteral("OSC: commande rejetée de %1: %2").arg(sender, error));
            continue;
        }
        auto parsed = models::parseRemoteCommand(request.name, request.arguments);
        if (const auto *error = std::get_if<models::RemoteCommandError>(&parsed)) {
            const QString name = QString::fromStdString(request.name);
            const QString message = QString::fromStdString(error->message);
            const QString field = QString::fromStdString(error->field);
            _refuse(
                sender, QStringLiteral("%1: %2 (%3)").arg(name, message, field),
                QStringLiteral("OSC: commande %1 rejetée de %2: %3 (%4)").arg(name, sender, message, field));
            continue;
        }
        emit commandReceived(std::get<models::RemoteCommand>(parsed), sender);
    }
}

} // namespace chronel::services
