#pragma once

#include "models/clock.h"
#include "models/timecode/apple_midi_session.h"
#include "models/timecode/decoded_datagram.h"
#include "models/timecode/ltc_decoder.h"
#include "models/timecode/mtc_assembler.h"
#include "models/timecode_signal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace chronel::services {

class LtcAudioInput;

// Listens for show timecode on UDP: Art-Net (6454), Pro DJ Link (50001) and RTP-MIDI (the network
// MIDI session's ports 5004 and 5005), one socket per port of every enabled protocol, and publishes
// every decoded time on timeCodeStream. Answers the session of a computer that sends MIDI Time
// Code and assembles its quarter frames. Reads linear timecode (LTC) from an audio input through
// the same path. A signal that stops (models/timecode/frame_count.h) is
// announced on signalLost. Every socket is bound to the wildcard address; with one interface chosen, only the
// datagrams that came in on it are kept (unicast and broadcast alike). Lives on the main thread; every socket
// is an event source of that loop.
class TimeCodeIngestor : public QObject {
    Q_OBJECT
public:
    // The clock is not owned and must outlive the ingestor.
    explicit TimeCodeIngestor(const models::Clock &clock, QObject *parent = nullptr);
    ~TimeCodeIngestor() override;

    // Takes effect at the next startListening. networkInterface: "any", or a numeric local address.
    void configureProtocols(bool artNet, const QString &networkInterface, bool proDjLink, bool rtpMidi);
    // Linear timecode from an audio input (its id, empty for the default one) and channel (from 0);
    // takes effect at the next startListening, like the protocols.
    void configureLtc(bool enabled, const QByteArray &deviceId, int channel);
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
    [[nodiscard]] bool ltcEnabled() const { return _ltcEnabled; }
    // The audio input of linear timecode; running while listening with LTC on and the input open.
    [[nodiscard]] const LtcAudioInput &ltcInput() const { return *_ltc; }
    [[nodiscard]] bool isClosed() const { return _closed; }
    // The sockets bound by the last start, in protocol order (Art-Net, Pro DJ Link, RTP-MIDI).
    [[nodiscard]] int boundSocketCount() const;
    // Whether a signal came in and has not been lost since.
    [[nodiscard]] bool hasLiveSignal() const { return _signalLive; }
    // The name of the computer whose network MIDI session is open or opening; empty without one.
    [[nodiscard]] QString sessionPeerName() const;

    // The largest datagram read; UDP carries no more.
    static constexpr int maxDatagramSize = 65536;
    static constexpr int sessionCheckMs = 5'000;
    // The index of the local interface that holds the address, or 0 when none does.
    [[nodiscard]] static int interfaceIndexOf(const QHostAddress &address);

signals:
    // The stream of decoded signals, for any number of subscribers. Each signal is emitted in a
    // later turn of the event loop than the datagram it came from, in the order of reception.
    void timeCodeStream(const chronel::models::TimeCodeSignal &signal);
    // The live signal ended: no new time within four frames of the last (two for MIDI Time Code,
    // which counts as stopped), or listening stopped. Emitted after the last signal, once.
    void signalLost();
    // The network MIDI session opened, closed or changed peer.
    void sessionChanged();

private:
    struct Protocol;
    struct Received {
        QUdpSocket *socket = nullptr; // the socket it came in on
        models::Datagram payload{};
        QString sender{};
        QHostAddress senderAddress{};
        quint16 senderPort = 0;
    };
    // Which datagrams a socket bound to the wildcard keeps: those that came in on the chosen
    // interface. Index 0 keeps everything.
    struct InterfaceFilter {
        int index = 0;
        QHostAddress address;
        [[nodiscard]] bool accepts(const QNetworkDatagram &datagram) const;
    };

    void _bind(const Protocol &protocol);
    [[nodiscard]] bool _receive(QUdpSocket *socket, const InterfaceFilter &filter, Received &received);
    void _handleArtNetPacket(const Received &received);
    void _handleProDjLinkPacket(const Received &received);
    void _handleRtpMidiPacket(const Received &received);
    void _report(models::DecodedDatagram decoded);
    void _publish(models::TimeCodeSignal signal);
    void _loseSignal();
    void _startLtc();
    void _onLtcFrame(const models::LtcFrame &frame);
    static void _reply(const Received &received, const std::vector<std::uint8_t> &bytes);
    static models::AppleMidiSession _newSession();
    static void _close(QPointer<QUdpSocket> &socket);

    const models::Clock &_clock;
    QPointer<QUdpSocket> _artNetSocket;
    QPointer<QUdpSocket> _proDjLinkSocket;
    QPointer<QUdpSocket> _rtpMidiSocket;     // the session's control port, and plain RTP-MIDI
    QPointer<QUdpSocket> _rtpMidiDataSocket; // the session's data port
    bool _isListening = false;
    bool _artNetEnabled = true;
    bool _proDjLinkEnabled = false;
    bool _rtpMidiEnabled = false;
    QString _networkInterface = QStringLiteral("any");
    bool _closed = false;
    QByteArray _buffer; // the payload of the datagram being decoded
    models::MtcAssembler _mtc;
    models::AppleMidiSession _session;
    QTimer _lossTimer;    // single-shot, armed by every signal published
    QTimer _sessionTimer; // while listening: ends a session whose peer went silent
    bool _signalLive = false;
    bool _ltcEnabled = false;
    QByteArray _ltcDevice;
    int _ltcChannel = 0;
    LtcAudioInput *_ltc; // a child
};

} // namespace chronel::services
