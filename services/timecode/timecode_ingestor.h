#pragma once

#include "models/clock.h"
#include "models/timecode/decoded_datagram.h"
#include "models/timecode/ltc_decoder.h"
#include "models/timecode/network_midi_input.h"
#include "models/timecode/pro_dj_link_decoder.h"
#include "models/timecode/source_selector.h"
#include "models/timecode_signal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace chronel::services {

class LtcAudioInput;

// Listens for show timecode on UDP: Art-Net (6454), Pro DJ Link (50001) and RTP-MIDI (the network
// MIDI session's ports 5004 and 5005), one socket per port of every enabled protocol. Answers the
// session of a computer that sends MIDI Time Code and assembles its peer's quarter frames. Reads a
// player's position from Pro DJ Link, and linear timecode (LTC) from an audio input through the
// same path. Of the sources that send at once, one is in use (models/timecode/source_selector.h):
// only its times are published on timeCodeStream. When it stops (models/timecode/frame_count.h)
// and another is present, that one goes on at once; when none is left, signalLost says so. Every socket is
// bound to the wildcard address; with one interface chosen, only the datagrams that came in on it are kept
// (unicast and broadcast alike). Lives on the main thread; every socket is an event source of that loop.
class TimeCodeIngestor : public QObject {
    Q_OBJECT
public:
    // The clock is not owned and must outlive the ingestor.
    explicit TimeCodeIngestor(const models::Clock &clock, QObject *parent = nullptr);
    ~TimeCodeIngestor() override;

    // Takes effect at the next startListening. networkInterface: "any", or a numeric local address.
    void configureProtocols(bool artNet, const QString &networkInterface, bool proDjLink, bool rtpMidi);
    // Which player's position Pro DJ Link gives, and at what rate; takes effect at once.
    void configureProDjLink(const models::ProDjLinkChoice &choice) { _proDjLinkChoice = choice; }
    [[nodiscard]] const models::ProDjLinkChoice &proDjLinkChoice() const { return _proDjLinkChoice; }
    // The order in which present sources are taken, highest first; sources left out follow in the
    // default order. Takes effect at once: a higher source takes over when next heard.
    void setSourcePriority(const std::vector<models::TimeCodeType> &priority);
    [[nodiscard]] const std::vector<models::TimeCodeType> &sourcePriority() const {
        return _selector.priority();
    }
    // The source whose times reach the show; none while no source is present.
    [[nodiscard]] std::optional<models::TimeCodeType> sourceInUse() const { return _selector.inUse(); }
    // The sources heard and not lost since, in priority order.
    [[nodiscard]] std::vector<models::TimeCodeType> sourcesPresent() const { return _selector.present(); }
    // The RTP-MIDI datagrams dropped as not the open session's peer's, since construction.
    [[nodiscard]] std::uint64_t foreignMidiDropped() const { return _midi.droppedCount(); }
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
    // For tests, which feed it audio as its device would.
    [[nodiscard]] LtcAudioInput &ltcInput() { return *_ltc; }
    [[nodiscard]] bool isClosed() const { return _closed; }
    // The sockets bound by the last start, in protocol order (Art-Net, Pro DJ Link, RTP-MIDI).
    [[nodiscard]] int boundSocketCount() const;
    // Whether a source is in use.
    [[nodiscard]] bool hasLiveSignal() const { return _selector.inUse().has_value(); }
    // Whether the protocol's socket is bound (for LTC: its audio input read) now.
    [[nodiscard]] bool isBound(models::TimeCodeType type) const;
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
    // The source in use, the sources present or their priority changed.
    void sourcesChanged();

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
    // The time the sources are judged at: the clock's, never running backwards.
    [[nodiscard]] std::int64_t _selectionNowMs();
    void _armLossTimer(std::int64_t nowMs);
    void _dropSilentSources();
    void _afterSelection(std::optional<models::TimeCodeType> inUseBefore,
                         const std::vector<models::TimeCodeType> &presentBefore);
    void _loseSignal();
    void _startLtc();
    void _onLtcFrame(const models::LtcFrame &frame, qint64 endedAtMs);
    static void _reply(const Received &received, const std::vector<std::uint8_t> &bytes);
    static models::NetworkMidiInput _newMidiInput();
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
    models::NetworkMidiInput _midi;
    models::ProDjLinkChoice _proDjLinkChoice;
    models::SourceSelector _selector;
    QTimer _lossTimer;           // single-shot, armed for the next source to fall silent
    std::int64_t _lossDueMs = 0; // when the loss timer is due, on the clock
    std::int64_t _selectionMs = 0;
    QTimer _sessionTimer; // while listening: ends a session whose peer went silent
    bool _ltcEnabled = false;
    QByteArray _ltcDevice;
    int _ltcChannel = 0;
    LtcAudioInput *_ltc; // a child
};

} // namespace chronel::services
