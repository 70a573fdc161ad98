#include "services/timecode/timecode_ingestor.h"

#include "models/timecode/art_net_decoder.h"
#include "models/timecode/pro_dj_link_decoder.h"
#include "models/timecode/rtp_midi_decoder.h"
#include "services/log.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <array>
#include <utility>

namespace chronel::services {

struct TimeCodeIngestor::Protocol {
    bool TimeCodeIngestor::*enabled;
    QPointer<QUdpSocket> TimeCodeIngestor::*socket;
    std::uint16_t port;
    const char *listeningLine;
    const char *errorLine;
    void (TimeCodeIngestor::*handler)(const Received &);
};

namespace {

QString senderText(const QHostAddress &address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace

TimeCodeIngestor::TimeCodeIngestor(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock), _buffer(maxDatagramSize, Qt::Uninitialized) {}

TimeCodeIngestor::~TimeCodeIngestor() {
    dispose();
}

void TimeCodeIngestor::configureProtocols(bool artNet, const QString &networkInterface, bool proDjLink,
                                          bool rtpMidi) {
    _artNetEnabled = artNet;
    _networkInterface = networkInterface;
    _proDjLinkEnabled = proDjLink;
    _rtpMidiEnabled = rtpMidi;
}

void TimeCodeIngestor::startListening() {
    if (_isListening) {
        return;
    }
    // Always in this order.
    static const std::array<Protocol, 3> protocols{{
        {&TimeCodeIngestor::_artNetEnabled, &TimeCodeIngestor::_artNetSocket, models::artNetPort,
         "Écoute Art-Net TimeCode sur UDP 6454 (",
         "Erreur de démarrage Art-Net TimeCode: ", &TimeCodeIngestor::_handleArtNetPacket},
        {&TimeCodeIngestor::_proDjLinkEnabled, &TimeCodeIngestor::_proDjLinkSocket, models::proDjLinkPort,
         "Écoute Pro DJ Link sur UDP 50001 (",
         "Erreur de démarrage Pro DJ Link: ", &TimeCodeIngestor::_handleProDjLinkPacket},
        {&TimeCodeIngestor::_rtpMidiEnabled, &TimeCodeIngestor::_rtpMidiSocket, models::rtpMidiPort,
         "Écoute RTP-MIDI sur UDP 5004 (",
         "Erreur de démarrage RTP-MIDI: ", &TimeCodeIngestor::_handleRtpMidiPacket},
    }};
    logLine("Démarrage de l'écoute TimeCode...");
    _isListening = true;
    for (const Protocol &protocol : protocols) {
        if (this->*protocol.enabled) {
            _bind(protocol);
        }
    }
}

void TimeCodeIngestor::_bind(const Protocol &protocol) {
    QHostAddress address(QHostAddress::AnyIPv4);
    if (_networkInterface != QLatin1String("any") && !address.setAddress(_networkInterface)) {
        logLine(QString::fromUtf8(protocol.errorLine) + QStringLiteral("adresse IP invalide: ") +
                _networkInterface);
        return;
    }
    auto *socket = new QUdpSocket(this);
    if (!socket->bind(address, protocol.port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        logLine(QString::fromUtf8(protocol.errorLine) + socket->errorString());
        delete socket;
        return;
    }
    this->*protocol.socket = socket;
    logLine(QString::fromUtf8(protocol.listeningLine) + socket->localAddress().toString() + QLatin1Char(')'));
    const auto handler = protocol.handler;
    // One datagram per readiness event: the socket signals again while more are waiting.
    connect(socket, &QUdpSocket::readyRead, this, [this, socket, handler] {
        Received received;
        if (_receive(socket, received)) {
            (this->*handler)(received);
        }
    });
}

bool TimeCodeIngestor::_receive(QUdpSocket *socket, Received &received) {
    QHostAddress sender;
    const qint64 size = socket->readDatagram(_buffer.data(), _buffer.size(), &sender);
    if (size < 0) {
        return false;
    }
    received.payload = models::Datagram(reinterpret_cast<const std::uint8_t *>(_buffer.constData()),
                                        static_cast<std::size_t>(size));
    received.sender = senderText(sender);
    return true;
}

void TimeCodeIngestor::stopListening() {
    if (!_isListening) {
        return;
    }
    logLine("Arrêt de l'écoute TimeCode...");
    _isListening = false;
    _close(_artNetSocket);
    _close(_proDjLinkSocket);
    _close(_rtpMidiSocket);
}

void TimeCodeIngestor::_close(QPointer<QUdpSocket> &socket) {
    if (socket) {
        socket->close();
        // Not deleted at once: a stop may come from within one of the socket's own handlers.
        socket->deleteLater();
        socket.clear();
    }
}

void TimeCodeIngestor::dispose() {
    stopListening();
    _closed = true;
}

int TimeCodeIngestor::boundSocketCount() const {
    return int(!_artNetSocket.isNull()) + int(!_proDjLinkSocket.isNull()) + int(!_rtpMidiSocket.isNull());
}

void TimeCodeIngestor::_handleArtNetPacket(const Received &received) {
    logLine(QStringLiteral("Paquet UDP reçu sur port 6454: %1 bytes de %2")
                .arg(received.payload.size())
                .arg(received.sender));
    _report(models::decodeArtNetPacket(received.payload, received.sender.toStdString(), _clock.nowMs()));
}

void TimeCodeIngestor::_handleProDjLinkPacket(const Received &received) {
    _report(models::decodeProDjLinkPacket(received.payload, received.sender.toStdString(), _clock.nowMs()));
}

void TimeCodeIngestor::_handleRtpMidiPacket(const Received &received) {
    _report(models::decodeRtpMidiPacket(received.payload, received.sender.toStdString(), _clock.nowMs()));
}

void TimeCodeIngestor::_report(models::DecodedDatagram decoded) {
    for (const std::string &line : decoded.logLines) {
        logLine(line);
    }
    if (decoded.signal) {
        _publish(std::move(*decoded.signal));
    }
}

void TimeCodeIngestor::_publish(models::TimeCodeSignal signal) {
    if (_closed) {
        return;
    }
    // Posted, not emitted: subscribers always receive it in a later turn of the loop, in order.
    QMetaObject::invokeMethod(
        this,
        [this, signal = std::move(signal)] {
            if (!_closed) {
                emit timeCodeStream(signal);
            }
        },
        Qt::QueuedConnection);
}

} // namespace chronel::services
