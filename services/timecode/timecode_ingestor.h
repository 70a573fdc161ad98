#pragma once

#include "models/clock.h"
#include "models/timecode/decoded_datagram.h"
#include "models/timecode_signal.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QUdpSocket;

namespace chronel::services {

// Listens for show timecode on UDP: Art-Net (6454), Pro DJ Link (50001) and RTP-MIDI (5004), one
// socket per enabled protocol, and publishes every decoded datagram on timeCodeStream. Keeps no
// history. Lives on the main thread; every socket is an event source of that loop.
class TimeCodeIngestor : public QObject {
    Q_OBJECT
public:
    // The clock is not owned and must outlive the ingestor.
    explicit TimeCodeIngestor(const models::Clock &clock, QObject *parent = nullptr);
    ~TimeCodeIngestor() override;

    // Takes effect at the next startListening. networkInterface: "any", or a numeric local address.
    void configureProtocols(bool artNet, const QString &networkInterface, bool proDjLink, bool rtpMidi);
    // Binds one socket per enabled protocol, in protocol order. A protocol that cannot be bound is
    // logged and left out; the ingestor is listening even with no socket at all. Does nothing
    // while listening.
    void startListening();
    // Closes every socket. Does nothing while idle.
    void stopListening();
    // Stops listening and closes the stream: nothing is published any more.
    void dispose();

    [[nodiscard]] bool isListening() const { return _isListening; }
    [[nodiscard]] bool artNetEnabled() const { return _artNetEnabled; }
    [[nodiscard]] bool proDjLinkEnabled() const { return _proDjLinkEnabled; }
    [[nodiscard]] bool rtpMidiEnabled() const { return _rtpMidiEnabled; }
    [[nodiscard]] const QString &networkInterface() const { return _networkInterface; }
    [[nodiscard]] bool isClosed() const { return _closed; }
    // The sockets bound by the last start, in protocol order (Art-Net, Pro DJ Link, RTP-MIDI).
    [[nodiscard]] int boundSocketCount() const;

    // The largest datagram read; UDP carries no more.
    static constexpr int maxDatagramSize = 65536;

signals:
    // The stream of decoded signals, for any number of subscribers. Each signal is emitted in a
    // later turn of the event loop than the datagram it came from, in the order of reception.
    void timeCodeStream(const chronel::models::TimeCodeSignal &signal);

private:
    struct Protocol;
    struct Received {
        models::Datagram payload;
        QString sender;
    };

    void _bind(const Protocol &protocol);
    [[nodiscard]] bool _receive(QUdpSocket *socket, Received &received);
    void _handleArtNetPacket(const Received &received);
    void _handleProDjLinkPacket(const Received &received);
    void _handleRtpMidiPacket(const Received &received);
    void _report(models::DecodedDatagram decoded);
    void _publish(models::TimeCodeSignal signal);
    static void _close(QPointer<QUdpSocket> &socket);

    const models::Clock &_clock;
    QPointer<QUdpSocket> _artNetSocket;
    QPointer<QUdpSocket> _proDjLinkSocket;
    QPointer<QUdpSocket> _rtpMidiSocket;
    bool _isListening = false;
    bool _artNetEnabled = true;
    bool _proDjLinkEnabled = false;
    bool _rtpMidiEnabled = false;
    QString _networkInterface = QStringLiteral("any");
    bool _closed = false;
    QByteArray _buffer; // one datagram at a time, reused
};

} // namespace chronel::services
