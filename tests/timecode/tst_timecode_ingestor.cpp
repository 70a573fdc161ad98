/*
 * Exercises the timecode ingestor over real loopback sockets: which ports it binds, what it
 * publishes, when it declares a signal lost and how it picks one source among several. A test
 * calls configureProtocols before startListening, because settings are applied at the start, then
 * sends datagrams and turns the event loop until a spy or a counter moves. Network MIDI needs a
 * peer that opens a session on two ports before its timecode counts, a part played by SessionPeer.
 * ManualClock supplies the timestamps and moves in just one test. Cases that need a real port skip
 * when another program holds it.
 */
#include "models/log_sink.h"
#include "services/timecode/timecode_ingestor.h"
#include "udp_ports.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::models::TimeCodeSignal;
using chronel::services::TimeCodeIngestor;

namespace {

// The values index the ports array below, so both must keep the same order. The test data casts
// them to int to match its column type.
enum Protocol { artNet, proDjLink, rtpMidi };

constexpr std::array<quint16, 3> ports{6454, 50001, 5004};
// RTP-MIDI uses two ports: 5004 carries the session control, 5005 the MIDI data and the clock
// exchange. Hence two sockets and two log lines for this one protocol.
constexpr quint16 sessionDataPort = 5005;

// MIDI Time Code's full-frame message for 02:03:04:<frames> at 25 fps.
QByteArray rtpMidiFullFrame(int frames) {
    // Twelve bytes of RTP header, ending with the SSRC aabbccdd, come before the MIDI section. 0a
    // is the length of that section: ten bytes from f0 to f7, with the frames byte included. In 22
    // the bits above the hour give the rate: 0x20 for 25 fps plus hour 2.
    return QByteArray::fromHex("8061123400000001aabbccdd"
                               "0af07f7f0101220304") +
           static_cast<char>(frames) + '\xf7';
}

QByteArray rtpMidiQuarterFrame(int data) {
    // The section is two bytes long: the status f1 and its data. The data byte holds the piece
    // number in its high half and a value in its low half, so 0x25 is piece 2 with value 5.
    return QByteArray::fromHex("8061123400000001aabbccdd02f1") + static_cast<char>(data);
}

bool rtpMidiPortsFree() {
    return udpPortIsFree(ports[rtpMidi]) && udpPortIsFree(sessionDataPort);
}

// What a computer offering a network MIDI session sends and reads, from loopback.
struct SessionPeer {
    // One socket for each port of the session. The ingestor answers to the address and port a
    // datagram came from, so control and data replies arrive apart.
    QUdpSocket control;
    QUdpSocket data;
    SessionPeer() {
        // Port 0 lets the system pick a free one, which avoids a clash with the ports the ingestor
        // binds on the same machine.
        control.bind(QHostAddress::LocalHost, 0);
        data.bind(QHostAddress::LocalHost, 0);
    }
    // Gives the next datagram as hex text, so each byte takes two characters: byte 12 starts at
    // offset 24. After ten seconds of silence the result is empty, and the caller's comparison
    // fails instead of hanging.
    static QByteArray answer(QUdpSocket &socket) {
        // The ingestor answers from this same event loop: keep it turning while waiting.
        QDeadlineTimer deadline(10'000);
        while (!socket.hasPendingDatagrams() && !deadline.hasExpired()) {
            QTest::qWait(5);
        }
        if (!socket.hasPendingDatagrams()) {
            return {};
        }
        return socket.receiveDatagram().data().toHex();
    }
};

TimeCodeSignal signalAt(const QSignalSpy &spy, int index) {
    // A spy keeps one list of arguments for each emission: the first at() picks the emission, the
    // second its first argument.
    return spy.at(index).at(0).value<TimeCodeSignal>();
}

void configureOnly(TimeCodeIngestor &ingestor, int protocol, const QString &networkInterface) {
    // Switches the other two protocols off, so a row binds just the ports it checked to be free.
    ingestor.configureProtocols(protocol == artNet, networkInterface, protocol == proDjLink,
                                protocol == rtpMidi);
}

} // namespace

// Binds the real timecode ports on this machine; a port that another program holds skips its case.
class TimeCodeIngestorTest : public QObject {
    Q_OBJECT

private slots:
    void receivesDatagramsInOrder_data() {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("networkInterface");
        // These lines also give the expected number of bound sockets, one line for each. The tcs
        // column may be shorter than the datagrams, since some of them carry no time.
        QTest::addColumn<QStringList>("listeningLines");
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QStringList>("tcs");

        QTest::newRow("art-net on loopback")
            << int(artNet) << "127.0.0.1" << QStringList{"Écoute Art-Net TimeCode sur UDP 6454 (127.0.0.1)"}
            << QList<QByteArray>{artNetTimeCode(5), artNetTimeCode(6), artNetTimeCode(7)}
            << QStringList{"02:03:04:05", "02:03:04:06", "02:03:04:07"};
        QTest::newRow("art-net on every interface")
            << int(artNet) << "any" << QStringList{"Écoute Art-Net TimeCode sur UDP 6454 (0.0.0.0)"}
            << QList<QByteArray>{artNetTimeCode(1)} << QStringList{"02:03:04:01"};
        // Three datagrams give two times: the beat packet between them must neither publish
        // anything nor disturb the order.
        QTest::newRow("pro dj link") << int(proDjLink) << "127.0.0.1"
                                     << QStringList{"Écoute Pro DJ Link sur UDP 50001 (127.0.0.1)"}
                                     << QList<QByteArray>{proDjLinkTime(9), proDjLinkBeat(1),
                                                          proDjLinkTime(10)}
                                     << QStringList{"01:02:03:09", "01:02:03:10"};
        // MIDI Time Code comes only through a session (networkMidiSession): without one it is dropped.
        QTest::newRow("rtp-midi") << int(rtpMidi) << "127.0.0.1"
                                  << QStringList{"Écoute RTP-MIDI sur UDP 5004 (127.0.0.1)",
                                                 "Écoute RTP-MIDI sur UDP 5005 (127.0.0.1)"}
                                  << QList<QByteArray>{rtpMidiFullFrame(7), rtpMidiQuarterFrame(0x25),
                                                       rtpMidiFullFrame(8)}
                                  << QStringList{};
    }
    void receivesDatagramsInOrder() {
        QFETCH(int, protocol);
        QFETCH(QString, networkInterface);
        QFETCH(QStringList, listeningLines);
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QStringList, tcs);
        const quint16 port = ports[protocol];
        if (!udpPortIsFree(port) || (protocol == rtpMidi && !udpPortIsFree(sessionDataPort))) {
            QSKIP(qPrintable(
                QStringLiteral("UDP port %1 is taken on this machine: protocol not tested").arg(port)));
        }

        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy spy(&ingestor, &TimeCodeIngestor::timeCodeStream);
        LogCapture log(LogCapture::Scope::everything);
        configureOnly(ingestor, protocol, networkInterface);
        ingestor.startListening();
        std::vector<std::string> expected{"Démarrage de l'écoute TimeCode..."};
        for (const QString &line : listeningLines) {
            expected.push_back(line.toStdString());
        }
        // Compared before anything is sent, so no line about a received datagram can mix with the
        // start-up lines.
        QCOMPARE(log.lines(), expected);
        QCOMPARE(ingestor.boundSocketCount(), int(listeningLines.size()));

        // Sent back to back: each is read on a readiness event of its own.
        for (const QByteArray &datagram : datagrams) {
            sendToLoopback(port, datagram);
        }
        // This row expects no timecode, and a wait for a count of zero would succeed at once,
        // before a single datagram was read. Waiting for the drop counter first proves that all
        // three were handled and refused.
        if (protocol == rtpMidi) {
            QTRY_COMPARE(ingestor.foreignMidiDropped(), std::uint64_t(datagrams.size()));
        }
        QTRY_COMPARE(spy.count(), tcs.size());
        for (int i = 0; i < tcs.size(); ++i) {
            const TimeCodeSignal signal = signalAt(spy, i);
            QCOMPARE(QString::fromStdString(signal.tc), tcs[i]);
            // The port is the one listened on, while the address is the sender's.
            QCOMPARE(signal.source, "UDP " + std::to_string(port) + " (127.0.0.1)");
            QCOMPARE(signal.timestamp, clock.nowMs());
        }
        if (protocol == artNet) {
            QCOMPARE(log.count("Paquet UDP reçu sur port 6454: 19 bytes de 127.0.0.1"),
                     int(datagrams.size()));
            QVERIFY(log.contains("Art-Net TC: " + tcs.last().toStdString() + ", Rate: 25, DF: false"));
        }

        ingestor.stopListening();
        // The port has to be given back on stop, or a later test that needs it would skip.
        QVERIFY(udpPortIsFree(port));
    }

    void refusedArtNetDatagramIsLoggedNotPublished() {
        if (!udpPortIsFree(ports[artNet])) {
            QSKIP("UDP port 6454 is taken on this machine: Art-Net not tested");
        }
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy spy(&ingestor, &TimeCodeIngestor::timeCodeStream);
        ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, false);
        ingestor.startListening();
        LogCapture log(LogCapture::Scope::everything);
        // A full timecode packet has 19 bytes; this one lacks the last.
        sendToLoopback(ports[artNet], artNetTimeCode(1).left(18));
        // An empty datagram is legal in UDP and must be read and refused like any other, without
        // blocking the socket.
        sendToLoopback(ports[artNet], QByteArray());
        // The empty datagram was sent last, so its line shows that the short one before it has
        // been handled too.
        QTRY_COMPARE(log.count("Header ART-Net invalide ou paquet trop court: 0 bytes"), 1);
        QVERIFY(log.contains("Paquet UDP reçu sur port 6454: 18 bytes de 127.0.0.1"));
        QVERIFY(log.contains("Header ART-Net invalide ou paquet trop court: 18 bytes"));
        // Gives an emission still waiting in the event queue the chance to show up before the
        // count is read.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void startTwiceAndStopWhileIdle() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        // Stopping an ingestor that was not started does nothing and logs nothing.
        ingestor.stopListening();
        QVERIFY(log.lines().empty());

        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.startListening();
        QCOMPARE(log.lines(), std::vector<std::string>{"Démarrage de l'écoute TimeCode..."});
        // Listening means started, not bound: with no protocol enabled it is true with zero
        // sockets.
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 0);

        // Settings given while listening wait for the next start.
        ingestor.configureProtocols(true, QStringLiteral("abc"), true, true);
        ingestor.startListening();
        // The second start is ignored while listening. Had it applied the new settings, "abc"
        // would have added error lines to this single one.
        QCOMPARE(log.lines().size(), std::size_t(1));
        QCOMPARE(ingestor.boundSocketCount(), 0);

        ingestor.stopListening();
        ingestor.stopListening();
        QCOMPARE(log.lines(), (std::vector<std::string>{"Démarrage de l'écoute TimeCode...",
                                                        "Arrêt de l'écoute TimeCode..."}));
        QVERIFY(!ingestor.isListening());
        // The settings given while listening are kept through the stop. The interface name is
        // stored as given and is checked when listening starts, so "abc" is accepted here.
        QVERIFY(ingestor.artNetEnabled() && ingestor.proDjLinkEnabled() && ingestor.rtpMidiEnabled());
        QCOMPARE(ingestor.networkInterface(), QStringLiteral("abc"));
    }

    void interfaceThatIsNotAnAddress() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.configureProtocols(true, QStringLiteral("abc"), true, true);
        ingestor.startListening();
        // RTP-MIDI reports its error twice, once for each of its two ports. A bad address stops
        // neither the remaining protocols nor the start as a whole.
        QCOMPARE(log.lines(),
                 (std::vector<std::string>{"Démarrage de l'écoute TimeCode...",
                                           "Erreur de démarrage Art-Net TimeCode: adresse IP invalide: abc",
                                           "Erreur de démarrage Pro DJ Link: adresse IP invalide: abc",
                                           "Erreur de démarrage RTP-MIDI: adresse IP invalide: abc",
                                           "Erreur de démarrage RTP-MIDI: adresse IP invalide: abc"}));
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 0);
    }

    void failedBindGoesOnWithTheNextProtocol() {
        if (!udpPortIsFree(ports[artNet]) || !rtpMidiPortsFree()) {
            QSKIP("UDP port 6454, 5004 or 5005 is taken on this machine: not tested");
        }
        // Another program holding the port without address reuse.
        QUdpSocket holder;
        // DontShareAddress makes the system refuse a second bind, even from a socket that asks to
        // share the port.
        QVERIFY(holder.bind(QHostAddress::LocalHost, ports[artNet], QAbstractSocket::DontShareAddress));
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, true);
        ingestor.startListening();
        // One line for the start, one for the failed Art-Net bind and one for each RTP-MIDI port.
        QCOMPARE(log.lines().size(), std::size_t(4));
        // Just the prefix is compared, since the reason that follows may differ between systems.
        QVERIFY(log.lines()[1].starts_with("Erreur de démarrage Art-Net TimeCode: "));
        QCOMPARE(log.lines()[2], "Écoute RTP-MIDI sur UDP 5004 (127.0.0.1)");
        QCOMPARE(log.lines()[3], "Écoute RTP-MIDI sur UDP 5005 (127.0.0.1)");
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 2);
    }

    void interfaceThatIsNotLocal() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        // Documentation range: no machine has it.
        ingestor.configureProtocols(true, QStringLiteral("192.0.2.1"), false, false);
        ingestor.startListening();
        // The address is well formed, so the message differs from that for "abc": it is refused
        // because no interface of this machine has it.
        QCOMPARE(log.lines(), (std::vector<std::string>{
                                  "Démarrage de l'écoute TimeCode...",
                                  "Erreur de démarrage Art-Net TimeCode: adresse non locale: 192.0.2.1"}));
        QCOMPARE(ingestor.boundSocketCount(), 0);
    }

    // Four frames without a new time end the signal; the next one takes over at once; a stop ends it too.
    void signalLostAndTakenOver() {
        if (!udpPortIsFree(ports[artNet])) {
            QSKIP("UDP port 6454 is taken on this machine: not tested");
        }
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy stream(&ingestor, &TimeCodeIngestor::timeCodeStream);
        QSignalSpy lost(&ingestor, &TimeCodeIngestor::signalLost);
        ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, false);
        ingestor.startListening();
        LogCapture log;
        // A single frame followed by silence. The clock stands still in this test, so the loss
        // must come from the event loop's own timing and not from the time ManualClock gives.
        sendToLoopback(ports[artNet], artNetTimeCode(1));
        QTRY_COMPARE(lost.count(), 1);
        QCOMPARE(stream.count(), 1); // the signal comes before its loss
        QVERIFY(!ingestor.hasLiveSignal());
        QCOMPARE(log.count("Signal TimeCode perdu"), 1);

        sendToLoopback(ports[artNet], artNetTimeCode(2));
        QTRY_COMPARE(stream.count(), 2);
        // Stopped while the second signal is still live, which counts as a loss of its own. The
        // second stop below finds no signal left and must not report another.
        ingestor.stopListening();
        QTRY_COMPARE(lost.count(), 2);
        ingestor.stopListening();
        QCoreApplication::processEvents();
        QCOMPARE(lost.count(), 2);
    }

    // A computer opens its network MIDI session, synchronises its clock, plays MIDI Time Code and ends.
    void networkMidiSession() {
        if (!rtpMidiPortsFree()) {
            QSKIP("UDP port 5004 or 5005 is taken on this machine: not tested");
        }
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy stream(&ingestor, &TimeCodeIngestor::timeCodeStream);
        QSignalSpy sessionChanged(&ingestor, &TimeCodeIngestor::sessionChanged);
        ingestor.configureProtocols(false, QStringLiteral("127.0.0.1"), false, true);
        ingestor.startListening();
        QCOMPARE(ingestor.boundSocketCount(), 2);
        LogCapture log;

        SessionPeer regie;
        // An AppleMIDI invitation: signature and command, protocol version 2, the token 12345678
        // that the answer must repeat, the peer's SSRC aabbccdd, then its name ending with a null
        // byte. The same bytes are sent to both ports.
        const QByteArray invitation = QByteArray::fromHex("ffff494e00000002"
                                                          "12345678"
                                                          "aabbccdd"
                                                          "526567696500");
        regie.control.writeDatagram(invitation, QHostAddress::LocalHost, ports[rtpMidi]);
        const QByteArray accepted = SessionPeer::answer(regie.control);
        QVERIFY2(accepted.startsWith("ffff4f4b00000002"
                                     "12345678"),
                 accepted.constData());
        // The acceptance ends with the ingestor's own name, null included, written in hex like the
        // rest of the answer.
        QVERIFY(accepted.endsWith(QByteArray("Chronel").toHex() + "00"));
        QCOMPARE(ingestor.sessionPeerName(), QStringLiteral("Regie"));
        QCOMPARE(sessionChanged.count(), 1);
        // The control port alone does not complete a session: the peer has to be accepted on the
        // data port as well before its MIDI counts.
        regie.data.writeDatagram(invitation, QHostAddress::LocalHost, sessionDataPort);
        QVERIFY(SessionPeer::answer(regie.data).startsWith("ffff4f4b"));
        QVERIFY(log.contains("AppleMIDI: session ouverte avec Regie"));

        // First step of the clock exchange: the peer's SSRC, count 0, then the peer's time, 0x3039
        // or 12345. The sixteen zero bytes hold the place of the two timestamps still to come.
        const QByteArray ck0 = QByteArray::fromHex("ffff434baabbccdd00000000"
                                                   "0000000000003039") +
                               QByteArray(16, '\0');
        regie.data.writeDatagram(ck0, QHostAddress::LocalHost, sessionDataPort);
        const QByteArray ck1 = SessionPeer::answer(regie.data);
        // Forty hex characters are the first 20 bytes. The answer carries the ingestor's own SSRC,
        // taken from bytes 12 to 15 of its acceptance, then count 1 and the peer's time unchanged.
        QCOMPARE(ck1.left(40), accepted.mid(24, 8).prepend("ffff434b") + "01000000"
                                                                         "0000000000003039");
        // The second timestamp is the ingestor's clock in units of 100 microseconds, hence the
        // factor of ten: 1000 ms would give 10000, written 0000000000002710.
        QCOMPARE(ck1.mid(40, 16), QByteArray::number(clock.nowMs() * 10, 16).rightJustified(16, '0'));

        // 01:02:03:04 at 25 fps, one quarter frame a datagram.
        const unsigned nibbles[8] = {4, 0, 3, 0, 2, 0, 1, 2};
        for (unsigned piece = 0; piece < 8; ++piece) {
            regie.data.writeDatagram(rtpMidiQuarterFrame(int(piece << 4 | nibbles[piece])),
                                     QHostAddress::LocalHost, sessionDataPort);
        }
        QTRY_COMPARE(stream.count(), 1);
        const auto signal = stream.at(0).at(0).value<TimeCodeSignal>();
        // The pieces spell frame 04, but sending all eight takes the length of two frames, so the
        // time published on completion is moved on to 06.
        QCOMPARE(signal.tc, std::string("01:02:03:06"));
        QCOMPARE(signal.source, std::string("UDP 5005 (127.0.0.1)"));
        // The first MIDI packet is acknowledged.
        QCOMPARE(SessionPeer::answer(regie.data).left(8), QByteArray("ffff5253"));

        // Another socket of the same machine, with the peer's SSRC: dropped, the show untouched.
        QUdpSocket stray;
        // The message would read as 02:03:04:09 if it were accepted. A matching SSRC is not
        // enough: the datagram must also come from the socket that opened the session.
        stray.writeDatagram(rtpMidiFullFrame(9), QHostAddress::LocalHost, sessionDataPort);
        QTRY_COMPARE(ingestor.foreignMidiDropped(), std::uint64_t(1));
        QCoreApplication::processEvents();
        QCOMPARE(stream.count(), 1);

        // The peer ends the session on the control port, with the same token and SSRC it used to
        // open it.
        regie.control.writeDatagram(QByteArray::fromHex("ffff425900000002"
                                                        "12345678"
                                                        "aabbccdd"),
                                    QHostAddress::LocalHost, ports[rtpMidi]);
        QTRY_COMPARE(sessionChanged.count(), 3); // invited, open, ended
        QVERIFY(ingestor.sessionPeerName().isEmpty());
    }

    // Art-Net and a network MIDI session at once, both at 25 fps: Art-Net, the higher of the two by
    // default, keeps the show; once it stops, MIDI Time Code goes on without a loss in between.
    void oneSourceAtATime() {
        if (!udpPortIsFree(ports[artNet]) || !rtpMidiPortsFree()) {
            QSKIP("UDP port 6454, 5004 or 5005 is taken on this machine: not tested");
        }
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy stream(&ingestor, &TimeCodeIngestor::timeCodeStream);
        ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, true);
        ingestor.startListening();
        SessionPeer regie;
        const QByteArray invitation = QByteArray::fromHex("ffff494e0000000212345678aabbccdd526567696500");
        regie.control.writeDatagram(invitation, QHostAddress::LocalHost, ports[rtpMidi]);
        QVERIFY(SessionPeer::answer(regie.control).startsWith("ffff4f4b"));
        regie.data.writeDatagram(invitation, QHostAddress::LocalHost, sessionDataPort);
        QVERIFY(SessionPeer::answer(regie.data).startsWith("ffff4f4b"));

        // 01:02:03:04 at 25 fps, then a frame every four pieces.
        const unsigned nibbles[8] = {4, 0, 3, 0, 2, 0, 1, 2};
        unsigned piece = 0;
        // Sends the next piece and wraps after the eighth, so the same message repeats without a
        // gap however the calls are spread over the loops below.
        const auto sendQuarterFrame = [&] {
            regie.data.writeDatagram(rtpMidiQuarterFrame(int(piece << 4 | nibbles[piece])),
                                     QHostAddress::LocalHost, sessionDataPort);
            piece = (piece + 1) % 8;
        };
        // The clock moves with the event loop's time.
        const auto pass = [&clock](int ms) {
            // Both times must move together here: the clock is advanced by hand, while sockets and
            // timers follow the real event loop. Advancing just one of them would let timestamps
            // and arrivals drift apart.
            clock.advance(ms);
            QTest::qWait(ms);
        };
        using chronel::models::TimeCodeType;
        // Twenty Art-Net frames go out beside eighty quarter frames, which make ten complete MIDI
        // messages. Both sources are therefore well established before the choice between them is
        // checked.
        for (int frame = 0; frame < 20; ++frame) {
            sendToLoopback(ports[artNet], artNetTimeCode(frame));
            for (int quarter = 0; quarter < 4; ++quarter) {
                sendQuarterFrame();
            }
            pass(10);
        }
        QTRY_COMPARE(ingestor.sourcesPresent(), (std::vector{TimeCodeType::artnet, TimeCodeType::rtpMidi}));
        QCOMPARE(ingestor.sourceInUse(), std::optional(TimeCodeType::artnet));
        QTRY_VERIFY(stream.count() >= 20);
        // Looks at every emission, not just the last: a single MIDI time let through while Art-Net
        // holds the show would fail here.
        for (int i = 0; i < stream.count(); ++i) {
            QCOMPARE(signalAt(stream, i).type, TimeCodeType::artnet);
        }

        // Art-Net stops; the quarter frames go on until MIDI Time Code has the show.
        const qsizetype before = stream.count();
        QDeadlineTimer deadline(10'000);
        // The deadline bounds the wait if the takeover does not happen. The loop can thus end
        // without success, which is why the source is compared again right after it.
        while (ingestor.sourceInUse() != TimeCodeType::rtpMidi && !deadline.hasExpired()) {
            sendQuarterFrame();
            pass(10);
        }
        QCOMPARE(ingestor.sourceInUse(), std::optional(TimeCodeType::rtpMidi));
        QCOMPARE(ingestor.sourcesPresent(), std::vector{TimeCodeType::rtpMidi});
        // Eight more pieces make up a whole message, enough for MIDI to publish at least one time
        // after taking over.
        for (int i = 0; i < 8; ++i) {
            sendQuarterFrame();
            pass(10);
        }
        // The index is worked out again at each retry, so this looks at the newest signal while
        // more may still arrive.
        QTRY_COMPARE(signalAt(stream, int(stream.count() - 1)).type, TimeCodeType::rtpMidi);
        QVERIFY(stream.count() > before);
    }

    void disposeStopsAndClosesTheStream() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.startListening();
        LogCapture log;
        // Dispose stops a running ingestor by itself, with the usual stop line, and then closes
        // the stream; no stopListening call is needed before it.
        ingestor.dispose();
        QCOMPARE(log.lines(), std::vector<std::string>{"Arrêt de l'écoute TimeCode..."});
        QVERIFY(!ingestor.isListening());
        QVERIFY(ingestor.isClosed());
    }
};

// The ingestor needs an event loop for its sockets but no window system, so the tests also run on
// a machine without a display.
QTEST_GUILESS_MAIN(TimeCodeIngestorTest)
#include "tst_timecode_ingestor.moc"
