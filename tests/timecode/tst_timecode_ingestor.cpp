#include "models/log_sink.h"
#include "services/timecode/timecode_ingestor.h"
#include "udp_ports.h"

#include <QSignalSpy>
#include <QTest>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::models::TimeCodeSignal;
using chronel::services::TimeCodeIngestor;

namespace {

enum Protocol { artNet, proDjLink, rtpMidi };

constexpr std::array<quint16, 3> ports{6454, 50001, 5004};

QByteArray artNetTimeCode(int frames) {
    return QByteArray("Art-Net", 8) + QByteArray::fromHex("0097000e0000") + static_cast<char>(frames) +
           QByteArray::fromHex("04030201");
}

QByteArray proDjLinkTime(int frames) {
    return QByteArray("Qspt") + QByteArray(12, '\0') + QByteArray::fromHex("010203") +
           static_cast<char>(frames);
}

QByteArray rtpMidiQuarterFrame(int data) {
    return QByteArray::fromHex("80611234000000010000000100f1") + static_cast<char>(data) + '\0';
}

TimeCodeSignal signalAt(const QSignalSpy &spy, int index) {
    return spy.at(index).at(0).value<TimeCodeSignal>();
}

void configureOnly(TimeCodeIngestor &ingestor, int protocol, const QString &networkInterface) {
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
        QTest::addColumn<QString>("listeningLine");
        QTest::addColumn<QList<QByteArray>>("datagrams");
        QTest::addColumn<QStringList>("tcs");

        QTest::newRow("art-net on loopback")
            << int(artNet) << "127.0.0.1"
            << "Écoute Art-Net TimeCode sur UDP 6454 (127.0.0.1)"
            << QList<QByteArray>{artNetTimeCode(5), artNetTimeCode(6), artNetTimeCode(7)}
            << QStringList{"02:03:04:05", "02:03:04:06", "02:03:04:07"};
        QTest::newRow("art-net on every interface")
            << int(artNet) << "any"
            << "Écoute Art-Net TimeCode sur UDP 6454 (0.0.0.0)" << QList<QByteArray>{artNetTimeCode(1)}
            << QStringList{"02:03:04:01"};
        QTest::newRow("pro dj link") << int(proDjLink) << "127.0.0.1"
                                     << "Écoute Pro DJ Link sur UDP 50001 (127.0.0.1)"
                                     << QList<QByteArray>{proDjLinkTime(9), QByteArray("Qspt"),
                                                          proDjLinkTime(10)}
                                     << QStringList{"01:02:03:09", "01:02:03:10"};
        QTest::newRow("rtp-midi") << int(rtpMidi) << "127.0.0.1"
                                  << "Écoute RTP-MIDI sur UDP 5004 (127.0.0.1)"
                                  << QList<QByteArray>{rtpMidiQuarterFrame(0x25), rtpMidiQuarterFrame(0x31)}
                                  << QStringList{"00:00:00:00", "00:00:00:00"};
    }
    void receivesDatagramsInOrder() {
        QFETCH(int, protocol);
        QFETCH(QString, networkInterface);
        QFETCH(QString, listeningLine);
        QFETCH(QList<QByteArray>, datagrams);
        QFETCH(QStringList, tcs);
        const quint16 port = ports[protocol];
        if (!udpPortIsFree(port)) {
            QSKIP(qPrintable(
                QStringLiteral("UDP port %1 is taken on this machine: protocol not tested").arg(port)));
        }

        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        QSignalSpy spy(&ingestor, &TimeCodeIngestor::timeCodeStream);
        LogCapture log;
        configureOnly(ingestor, protocol, networkInterface);
        ingestor.startListening();
        QCOMPARE(log.lines(), (std::vector<std::string>{"Démarrage de l'écoute TimeCode...",
                                                        listeningLine.toStdString()}));
        QCOMPARE(ingestor.boundSocketCount(), 1);

        // Sent back to back: each is read on a readiness event of its own.
        for (const QByteArray &datagram : datagrams) {
            sendToLoopback(port, datagram);
        }
        QTRY_COMPARE(spy.count(), tcs.size());
        for (int i = 0; i < tcs.size(); ++i) {
            const TimeCodeSignal signal = signalAt(spy, i);
            QCOMPARE(QString::fromStdString(signal.tc), tcs[i]);
            QCOMPARE(signal.source, "UDP " + std::to_string(port) + " (127.0.0.1)");
            QCOMPARE(signal.timestamp, clock.nowMs());
        }
        if (protocol == artNet) {
            QCOMPARE(log.count("Paquet UDP reçu sur port 6454: 19 bytes de 127.0.0.1"),
                     int(datagrams.size()));
            QVERIFY(log.contains("Art-Net TC: " + tcs.last().toStdString() + ", Rate: 25, DF: false"));
        }

        ingestor.stopListening();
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
        LogCapture log;
        sendToLoopback(ports[artNet], artNetTimeCode(1).left(18));
        sendToLoopback(ports[artNet], QByteArray());
        QTRY_COMPARE(log.count("Header ART-Net invalide ou paquet trop court: 0 bytes"), 1);
        QVERIFY(log.contains("Paquet UDP reçu sur port 6454: 18 bytes de 127.0.0.1"));
        QVERIFY(log.contains("Header ART-Net invalide ou paquet trop court: 18 bytes"));
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
    }

    void startTwiceAndStopWhileIdle() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.stopListening();
        QVERIFY(log.lines().empty());

        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.startListening();
        QCOMPARE(log.lines(), std::vector<std::string>{"Démarrage de l'écoute TimeCode..."});
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 0);

        // Settings given while listening wait for the next start.
        ingestor.configureProtocols(true, QStringLiteral("abc"), true, true);
        ingestor.startListening();
        QCOMPARE(log.lines().size(), std::size_t(1));
        QCOMPARE(ingestor.boundSocketCount(), 0);

        ingestor.stopListening();
        ingestor.stopListening();
        QCOMPARE(log.lines(), (std::vector<std::string>{"Démarrage de l'écoute TimeCode...",
                                                        "Arrêt de l'écoute TimeCode..."}));
        QVERIFY(!ingestor.isListening());
        QVERIFY(ingestor.artNetEnabled() && ingestor.proDjLinkEnabled() && ingestor.rtpMidiEnabled());
        QCOMPARE(ingestor.networkInterface(), QStringLiteral("abc"));
    }

    void interfaceThatIsNotAnAddress() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.configureProtocols(true, QStringLiteral("abc"), true, true);
        ingestor.startListening();
        QCOMPARE(log.lines(),
                 (std::vector<std::string>{"Démarrage de l'écoute TimeCode...",
                                           "Erreur de démarrage Art-Net TimeCode: adresse IP invalide: abc",
                                           "Erreur de démarrage Pro DJ Link: adresse IP invalide: abc",
                                           "Erreur de démarrage RTP-MIDI: adresse IP invalide: abc"}));
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 0);
    }

    void failedBindGoesOnWithTheNextProtocol() {
        if (!udpPortIsFree(ports[artNet]) || !udpPortIsFree(ports[rtpMidi])) {
            QSKIP("UDP port 6454 or 5004 is taken on this machine: not tested");
        }
        // Another program holding the port without address reuse.
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::LocalHost, ports[artNet], QAbstractSocket::DontShareAddress));
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        LogCapture log;
        ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, true);
        ingestor.startListening();
        QCOMPARE(log.lines().size(), std::size_t(3));
        QVERIFY(log.lines()[1].starts_with("Erreur de démarrage Art-Net TimeCode: "));
        QCOMPARE(log.lines()[2], "Écoute RTP-MIDI sur UDP 5004 (127.0.0.1)");
        QVERIFY(ingestor.isListening());
        QCOMPARE(ingestor.boundSocketCount(), 1);
    }

    void disposeStopsAndClosesTheStream() {
        ManualClock clock;
        TimeCodeIngestor ingestor(clock);
        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.startListening();
        LogCapture log;
        ingestor.dispose();
        QCOMPARE(log.lines(), std::vector<std::string>{"Arrêt de l'écoute TimeCode..."});
        QVERIFY(!ingestor.isListening());
        QVERIFY(ingestor.isClosed());
    }
};

QTEST_GUILESS_MAIN(TimeCodeIngestorTest)
#include "tst_timecode_ingestor.moc"
