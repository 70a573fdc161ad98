/*
 * Turns the datagrams of up to four UDP sockets and the frames of an audio input into one stream
 * of timecode signals. A socket's readiness event runs _receive, which filters by interface, then
 * the protocol's handler, which decodes and passes the result through _report to _publish; audio
 * frames enter at _publish directly. There each signal is offered to _selector, and only an
 * accepted one is posted to subscribers, in a later turn of the loop. A single-shot timer, armed
 * for the selector's next loss, drops the sources that fall silent. Offering, expiring and
 * stopping all end in _afterSelection, which compares the selection before and after to decide
 * what to announce. Once dispose has set _closed, the stream stays silent for good.
 */
#include "services/timecode/timecode_ingestor.h"

#include "models/timecode/art_net_decoder.h"
#include "models/timecode/frame_count.h"
#include "models/timecode/pro_dj_link_decoder.h"
#include "models/timecode/rtp_midi_decoder.h"
#include "models/timecode/timecode_text.h"
#include "services/timecode/ltc_audio_input.h"
#include "services/log.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <algorithm>
#include <array>
#include <utility>

namespace chronel::services {

// One row of the table that startListening walks. The flag, the socket and the handler are
// pointers to members, so that a single static table serves every instance and _bind needs no case
// per protocol. listeningLine ends with an open parenthesis: _bind adds the address and closes it.
struct TimeCodeIngestor::Protocol {
    bool TimeCodeIngestor::*enabled;
    QPointer<QUdpSocket> TimeCodeIngestor::*socket;
    std::uint16_t port;
    const char *listeningLine;
    const char *errorLine;
    void (TimeCodeIngestor::*handler)(const Received &);
};

namespace {

// The decoders' lines cost more than the decoding: built only when they are shown.
models::DecoderLog decoderLog() {
    return isDebugLogged(lcTimecode()) ? models::DecoderLog::lines : models::DecoderLog::none;
}

// An IPv4 address that arrives mapped into IPv6 is written in its plain dotted form, so one sender
// has one name in the log and in the signals, whichever form the socket gave.
QString senderText(const QHostAddress &address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

} // namespace

TimeCodeIngestor::TimeCodeIngestor(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock), _midi(_newMidiInput()), _ltc(new LtcAudioInput(clock, this)) {
    connect(_ltc, &LtcAudioInput::frameDecoded, this, &TimeCodeIngestor::_onLtcFrame);
    _lossTimer.setSingleShot(true);
    // A source is lost after a few frames of silence, and Qt's default coarse timers may be off by
    // some percent of their interval.
    _lossTimer.setTimerType(Qt::PreciseTimer);
    connect(&_lossTimer, &QTimer::timeout, this, &TimeCodeIngestor::_dropSilentSources);
    _sessionTimer.setInterval(sessionCheckMs);
    connect(&_sessionTimer, &QTimer::timeout, this, [this] {
        // Looked at only every sessionCheckMs, so a silent peer's session may outlive its limit by
        // up to 5 seconds.
        if (_midi.expire(_clock.nowMs())) {
            logLine(lcTimecode(), "AppleMIDI: session terminée, le pair ne répond plus");
            emit sessionChanged();
        }
    });
}

models::NetworkMidiInput TimeCodeIngestor::_newMidiInput() {
    // Any number that tells this end apart from its peer will do.
    return models::NetworkMidiInput(QRandomGenerator::global()->generate(), "Chronel");
}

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

void TimeCodeIngestor::configureLtc(bool enabled, const QByteArray &deviceId, int channel) {
    _ltcEnabled = enabled;
    _ltcDevice = deviceId;
    _ltcChannel = channel;
}

void TimeCodeIngestor::startListening() {
    // A second start would bind the ports again and overwrite the pointers to the sockets already
    // open, which stopListening could then no longer close.
    if (_isListening) {
        return;
    }
    // Always in this order.
    static const std::array<Protocol, 4> protocols{{
        {&TimeCodeIngestor::_artNetEnabled, &TimeCodeIngestor::_artNetSocket, models::artNetPort,
         "Écoute Art-Net TimeCode sur UDP 6454 (",
         "Erreur de démarrage Art-Net TimeCode: ", &TimeCodeIngestor::_handleArtNetPacket},
        {&TimeCodeIngestor::_proDjLinkEnabled, &TimeCodeIngestor::_proDjLinkSocket, models::proDjLinkPort,
         "Écoute Pro DJ Link sur UDP 50001 (",
         "Erreur de démarrage Pro DJ Link: ", &TimeCodeIngestor::_handleProDjLinkPacket},
        {&TimeCodeIngestor::_rtpMidiEnabled, &TimeCodeIngestor::_rtpMidiSocket, models::rtpMidiPort,
         "Écoute RTP-MIDI sur UDP 5004 (",
         "Erreur de démarrage RTP-MIDI: ", &TimeCodeIngestor::_handleRtpMidiPacket},
        // The network MIDI session's data port, beside its control port.
        {&TimeCodeIngestor::_rtpMidiEnabled, &TimeCodeIngestor::_rtpMidiDataSocket, models::appleMidiDataPort,
         "Écoute RTP-MIDI sur UDP 5005 (",
         "Erreur de démarrage RTP-MIDI: ", &TimeCodeIngestor::_handleRtpMidiPacket},
    }};
    logLine(lcTimecode(), "Démarrage de l'écoute TimeCode...");
    // Set before any socket is bound and kept even when all of them fail, so stopListening does
    // its full work afterwards.
    _isListening = true;
    _sessionTimer.start();
    for (const Protocol &protocol : protocols) {
        if (this->*protocol.enabled) {
            _bind(protocol);
        }
    }
    if (_ltcEnabled) {
        _startLtc();
    }
}

void TimeCodeIngestor::_startLtc() {
    // A failure here is only logged: the sockets bound before go on listening.
    const QString error = _ltc->start(_ltcDevice, _ltcChannel);
    if (!error.isEmpty()) {
        logLine(lcTimecode(), QStringLiteral("Erreur de démarrage LTC: ") + error);
        return;
    }
    logLine(lcTimecode(), QStringLiteral("Écoute LTC sur l'entrée audio ") + _ltc->sourceName());
}

// A frame is read once it has ended, when the next one is on the air: that one is published, stamped
// with the instant it began.
void TimeCodeIngestor::_onLtcFrame(const models::LtcFrame &frame, qint64 endedAtMs) {
    const models::TimecodeValue onAir = models::onAirValue(frame);
    _publish(models::TimeCodeSignal{
        .type = models::TimeCodeType::ltc,
        .tc = models::formatTimecode(onAir.hours, onAir.minutes, onAir.seconds, onAir.frames),
        .fps = frame.rate,
        .drop = frame.drop,
        .source = "Audio (" + _ltc->sourceName().toStdString() + ")",
        .timestamp = endedAtMs});
}

void TimeCodeIngestor::_bind(const Protocol &protocol) {
    // Stays the wildcard when the interface is "any", as the text is then not parsed. Any other
    // text must be a numeric address, or the protocol is left out.
    QHostAddress chosen(QHostAddress::AnyIPv4);
    if (_networkInterface != QLatin1String("any") && !chosen.setAddress(_networkInterface)) {
        logLine(lcTimecode(), QString::fromUtf8(protocol.errorLine) +
                                  QStringLiteral("adresse IP invalide: ") + _networkInterface);
        return;
    }
    InterfaceFilter filter;
    // With the wildcard the filter keeps its index of 0, which accepts every datagram.
    if (!chosen.isEqual(QHostAddress(QHostAddress::AnyIPv4))) {
        filter.address = chosen;
        filter.index = interfaceIndexOf(chosen);
        // An address that no interface holds must be refused here: bound with index 0, the filter
        // would let everything through instead of nothing.
        if (filter.index == 0) {
            logLine(lcTimecode(), QString::fromUtf8(protocol.errorLine) +
                                      QStringLiteral("adresse non locale: ") + _networkInterface);
            return;
        }
    }
    // Always the wildcard: a socket bound to a unicast address never sees the subnet's broadcasts,
    // and timecode is usually broadcast. The interface is chosen by filtering what arrives.
    auto *socket = new QUdpSocket(this);
    // The sharing flags let another program on this machine that also shares the port listen
    // beside this one.
    if (!socket->bind(QHostAddress(QHostAddress::AnyIPv4), protocol.port,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        logLine(lcTimecode(), QString::fromUtf8(protocol.errorLine) + socket->errorString());
        // Deleting at once is fine here, unlike in _close: no handler is connected yet, so none
        // can be running.
        delete socket;
        return;
    }
    // Stored only once bound, because isBound and boundSocketCount take a non-null pointer as
    // proof of a bound socket.
    this->*protocol.socket = socket;
    logLine(lcTimecode(), QString::fromUtf8(protocol.listeningLine) + chosen.toString() + QLatin1Char(')'));
    // The lambda takes copies of the handler and the filter. A later configureProtocols therefore
    // leaves an open socket's filter alone until the next start.
    const auto handler = protocol.handler;
    // One datagram per readiness event: the socket signals again while more are waiting.
    connect(socket, &QUdpSocket::readyRead, this, [this, socket, handler, filter] {
        Received received{.socket = socket};
        if (_receive(socket, filter, received)) {
            (this->*handler)(received);
        }
    });
}

// Compares with every address of every interface, since one interface may hold several. The index
// is what matters to the filter: broadcasts that come in on the same interface share it.
int TimeCodeIngestor::interfaceIndexOf(const QHostAddress &address) {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &candidate : interfaces) {
        for (const QNetworkAddressEntry &entry : candidate.addressEntries()) {
            if (entry.ip().isEqual(address)) {
                return candidate.index();
            }
        }
    }
    return 0;
}

bool TimeCodeIngestor::InterfaceFilter::accepts(const QNetworkDatagram &datagram) const {
    if (index == 0) {
        return true;
    }
    // Where the system cannot say which interface a datagram came in on, its destination decides.
    if (datagram.interfaceIndex() != 0) {
        return int(datagram.interfaceIndex()) == index;
    }
    return datagram.destinationAddress().isEqual(address);
}

// Takes one datagram off the socket's queue, even when the answer is false: a filtered datagram is
// gone, not left for later. received is filled only when the answer is true.
bool TimeCodeIngestor::_receive(QUdpSocket *socket, const InterfaceFilter &filter, Received &received) {
    const QNetworkDatagram datagram = socket->receiveDatagram(maxDatagramSize);
    if (!datagram.isValid() || !filter.accepts(datagram)) {
        return false;
    }
    // Kept in a member because the payload is built on a pointer to these bytes, while the
    // datagram itself ends with this function. The next _receive overwrites them, so a handler
    // must be done with the payload when it returns.
    _buffer = datagram.data();
    received.payload = models::Datagram(reinterpret_cast<const std::uint8_t *>(_buffer.constData()),
                                        static_cast<std::size_t>(_buffer.size()));
    // The text names the sender in logs and signals; the address and port below are kept for the
    // reply.
    received.sender = senderText(datagram.senderAddress());
    received.senderAddress = datagram.senderAddress();
    received.senderPort = quint16(datagram.senderPort());
    return true;
}

void TimeCodeIngestor::stopListening() {
    if (!_isListening) {
        return;
    }
    logLine(lcTimecode(), "Arrêt de l'écoute TimeCode...");
    _isListening = false;
    _close(_artNetSocket);
    _close(_proDjLinkSocket);
    _close(_rtpMidiSocket);
    _close(_rtpMidiDataSocket);
    _ltc->stop();
    // Both are noted before the clearing, as _afterSelection needs the old state to see that a
    // source was in use and announce its loss.
    const std::optional<models::TimeCodeType> inUse = _selector.inUse();
    const std::vector<models::TimeCodeType> present = _selector.present();
    _selector.clear();
    _afterSelection(inUse, present);
    // Only an open or opening session is replaced and announced; stopping with an idle one emits
    // no sessionChanged.
    if (_midi.session().state() != models::AppleMidiSession::State::idle) {
        _midi = _newMidiInput();
        emit sessionChanged();
    }
    _sessionTimer.stop();
}

void TimeCodeIngestor::_close(QPointer<QUdpSocket> &socket) {
    if (socket) {
        socket->close();
        // Not deleted at once: a stop may come from within one of the socket's own handlers.
        socket->deleteLater();
        // Cleared now rather than when the deletion happens, so that isBound turns false at once
        // and a new start can store its own socket.
        socket.clear();
    }
}

// The order matters to subscribers: stopListening may post a signalLost, but _closed is set before
// the loop can deliver it, so it is not emitted. The changes of session and sources are emitted
// directly, while stopping, and do get out.
void TimeCodeIngestor::dispose() {
    stopListening();
    _closed = true;
}

// RTP-MIDI counts twice, for its control and data ports: with every protocol bound the count is 4.
// The audio input is not a socket and is left out.
int TimeCodeIngestor::boundSocketCount() const {
    return int(!_artNetSocket.isNull()) + int(!_proDjLinkSocket.isNull()) + int(!_rtpMidiSocket.isNull()) +
           int(!_rtpMidiDataSocket.isNull());
}

bool TimeCodeIngestor::isBound(models::TimeCodeType type) const {
    switch (type) {
    case models::TimeCodeType::artnet:
        return !_artNetSocket.isNull();
    case models::TimeCodeType::proDjLink:
        return !_proDjLinkSocket.isNull();
    case models::TimeCodeType::rtpMidi:
        // The control port alone decides; a data port that failed to bind does not show here.
        return !_rtpMidiSocket.isNull();
    case models::TimeCodeType::ltc:
        return _ltc->isRunning();
    }
    return false;
}

void TimeCodeIngestor::_handleArtNetPacket(const Received &received) {
    // Asked once for the whole packet, so that the line below and the decoder's own lines are
    // shown or left out together.
    const models::DecoderLog detail = decoderLog();
    if (detail == models::DecoderLog::lines) {
        logDebug(lcTimecode(), QStringLiteral("Paquet UDP reçu sur port 6454: %1 bytes de %2")
                                   .arg(received.payload.size())
                                   .arg(received.sender));
    }
    _report(
        models::decodeArtNetPacket(received.payload, received.sender.toStdString(), _clock.nowMs(), detail));
}

void TimeCodeIngestor::_handleProDjLinkPacket(const Received &received) {
    // The choice is read anew for every packet, which is how configureProDjLink acts without a
    // restart.
    _report(models::decodeProDjLinkPacket(received.payload, received.sender.toStdString(), _clock.nowMs(),
                                          _proDjLinkChoice, decoderLog()));
}

void TimeCodeIngestor::_handleRtpMidiPacket(const Received &received) {
    // Both MIDI ports share this handler, and only the local port tells them apart: 5005 carries
    // the session's data, anything else is taken as control.
    const bool dataPort = received.socket->localPort() == models::appleMidiDataPort;
    models::NetworkMidiInput::Outcome outcome = _midi.receive(
        dataPort ? models::AppleMidiPort::data : models::AppleMidiPort::control, received.payload,
        {received.sender.toStdString(), received.senderPort}, _clock.nowMs(), decoderLog());
    for (const std::string &line : outcome.logLines) {
        logLine(lcTimecode(), line);
    }
    // Sent before sessionChanged is emitted: a receiver of that signal may stop listening, which
    // closes the socket the reply leaves by.
    _reply(received, outcome.reply);
    if (outcome.sessionChanged) {
        emit sessionChanged();
    }
    _report(std::move(outcome.decoded));
}

// Answers through the socket the datagram came in on, so the peer sees the reply come from the
// port it wrote to. Empty bytes mean there is nothing to answer.
void TimeCodeIngestor::_reply(const Received &received, const std::vector<std::uint8_t> &bytes) {
    if (!bytes.empty()) {
        received.socket->writeDatagram(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()),
                                       received.senderAddress, received.senderPort);
    }
}

QString TimeCodeIngestor::sessionPeerName() const {
    const models::AppleMidiSession &session = _midi.session();
    return session.state() == models::AppleMidiSession::State::idle
               ? QString()
               : QString::fromStdString(session.peerName());
}

void TimeCodeIngestor::_report(models::DecodedDatagram decoded) {
    // A datagram's detail, one per frame or per DMX packet: the source starting and stopping is
    // what the log shows by default.
    for (const std::string &line : decoded.logLines) {
        logDebug(lcTimecode(), line);
    }
    // A datagram may be decoded without giving a time; then only its lines are logged and the
    // selection is not touched.
    if (decoded.signal) {
        _publish(std::move(*decoded.signal));
    }
}

// Emitted without comparing with the former order, so setting the same priority again also
// notifies.
void TimeCodeIngestor::setSourcePriority(const std::vector<models::TimeCodeType> &priority) {
    _selector.setPriority(priority);
    emit sourcesChanged();
}

// The one way in for datagrams and audio alike. A refused signal still has effects: it has been
// offered to the selector, the loss timer is armed anew and sourcesChanged may be emitted. It is
// only not posted to subscribers.
void TimeCodeIngestor::_publish(models::TimeCodeSignal signal) {
    // Audio can still be fed to the LTC input after dispose, and must not bring a source back.
    if (_closed) {
        return;
    }
    // Noted before the offer, which may change both.
    const std::optional<models::TimeCodeType> inUse = _selector.inUse();
    const std::vector<models::TimeCodeType> present = _selector.present();
    const std::int64_t now = _selectionNowMs();
    const bool accepted = _selector.offer(signal, now);
    _armLossTimer(now);
    _afterSelection(inUse, present);
    if (!accepted) {
        return;
    }
    // Posted, not emitted: subscribers always receive it in a later turn of the loop, in order.
    QMetaObject::invokeMethod(
        this,
        [this, signal = std::move(signal)] {
            // Checked again at delivery, since dispose may have run after the posting. A plain
            // stopListening does not set _closed: signals already posted still go out, followed by
            // signalLost.
            if (!_closed) {
                emit timeCodeStream(signal);
            }
        },
        Qt::QueuedConnection);
}

// Holds the highest time seen: if the clock reads 1000 and then 990, the sources are judged at
// 1000 both times. A step backwards would otherwise stretch the silence a source is allowed.
std::int64_t TimeCodeIngestor::_selectionNowMs() {
    _selectionMs = std::max(_selectionMs, _clock.nowMs());
    return _selectionMs;
}

// Called after each offer and each expiry, since either can change which source is due next. With
// no loss to expect the timer is stopped.
void TimeCodeIngestor::_armLossTimer(std::int64_t nowMs) {
    const std::optional<std::int64_t> due = _selector.nextLossMs();
    if (!due) {
        _lossTimer.stop();
        return;
    }
    _lossDueMs = *due;
    // Due at 1160 with the time at 1000 waits 160 ms. A due time already past gives 0 rather than
    // a negative interval, and the timer fires as soon as the loop is free.
    _lossTimer.start(int(std::max<std::int64_t>(0, *due - nowMs)));
}

void TimeCodeIngestor::_dropSilentSources() {
    // The timer's own delay has passed, even where the clock says a little less (its milliseconds
    // are rounded down) or has not been moved (a test's manual clock).
    _selectionMs = std::max(_selectionMs, _lossDueMs);
    const std::int64_t now = _selectionNowMs();
    const std::optional<models::TimeCodeType> inUse = _selector.inUse();
    const std::vector<models::TimeCodeType> present = _selector.present();
    const models::SourceSelector::Expiry expiry = _selector.expire(now);
    // Needed beside the reset in _loseSignal, which runs only when no source is left in use: MIDI
    // may fall silent while another source carries on.
    if (std::find(expiry.lost.begin(), expiry.lost.end(), models::TimeCodeType::rtpMidi) !=
        expiry.lost.end()) {
        // Quarter frames that come back later start a new time of their own.
        _midi.resetTime();
    }
    // The sources that remain have loss times of their own, and the single-shot timer has just
    // been spent.
    _armLossTimer(now);
    _afterSelection(inUse, present);
}

// Expects the state noted before the selector was changed. From Art-Net to LTC only sourcesChanged
// is emitted; from Art-Net to nothing the loss is also logged and signalLost posted; from nothing
// to Art-Net, again only sourcesChanged.
void TimeCodeIngestor::_afterSelection(std::optional<models::TimeCodeType> inUseBefore,
                                       const std::vector<models::TimeCodeType> &presentBefore) {
    const std::optional<models::TimeCodeType> inUse = _selector.inUse();
    // A source taking over needs no line of its own: the engine logs the first time of a new source.
    if (inUseBefore && !inUse) {
        _loseSignal();
    }
    // The present sources are compared too, as one may appear or vanish while the one in use stays
    // the same.
    if (inUse != inUseBefore || _selector.present() != presentBefore) {
        emit sourcesChanged();
    }
}

void TimeCodeIngestor::_loseSignal() {
    // stopListening gets here without arming the timer anew, so a wait still running from the last
    // signal has to be ended.
    _lossTimer.stop();
    _midi.resetTime();
    logLine(lcTimecode(), "Signal TimeCode perdu");
    // Posted like the signals, so that it never overtakes the last one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // dispose posts this through stopListening and then sets _closed, so closing the
            // stream ends it without a signalLost.
            if (!_closed) {
                emit signalLost();
            }
        },
        Qt::QueuedConnection);
}

} // namespace chronel::services
