/*
 * Drives the room state engine inside a real Container and checks how it connects to the timecode
 * ingestor, stores what arrives and lets go on dispose. Each test builds its own Container, writes
 * the settings it needs, then calls roomStateProvider(), which schedules a delayed connection; the
 * tests turn the event loop until a log line or a bound socket shows that the connection is made.
 * Some signals are emitted straight on the ingestor, others travel as datagrams over loopback to
 * UDP 6454, and those cases skip when the port is taken. Log lines are compared word for word, so
 * rewording one in the engine or the ingestor breaks these tests.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "services/timecode/timecode_ingestor.h"
#include "udp_ports.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using chronel::LogCapture;
using chronel::models::ManualClock;
using chronel::models::TimeCodeSignal;
using chronel::models::TimeCodeType;
using chronel::providers::Container;

namespace {

// Used both to prove the line is present and to prove it is absent. An absence check would still
// pass after a rewording, so the exact comparison in connectsAfterCreationAndStoresEverySignal is
// what keeps this text honest.
const std::string initialising = "RoomStateProvider: Initialisation de l'écoute du timecode...";
const std::string subscribed = "RoomStateProvider: Abonnement au stream créé avec succès";

TimeCodeSignal signalWithTc(std::string tc) {
    return {.type = TimeCodeType::proDjLink,
            .tc = std::move(tc),
            .source = "UDP 50001 (127.0.0.1)",
            .timestamp = 42};
}

// The engine's own lines, in order.
std::vector<std::string> engineLines(const LogCapture &log) {
    std::vector<std::string> lines;
    for (const std::string &line : log.lines()) {
        // The capture also holds lines written by other components, the ingestor among them; the
        // prefix keeps the exact comparisons independent of those.
        if (line.starts_with("RoomStateProvider: ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Art-Net OpDmx: a lighting desk's 512 channels, sent forty times a second beside the timecode.
QByteArray artNetDmx(int sequence) {
    // The length 8 takes in the string's terminating null, which is part of the Art-Net
    // identifier. The opcode goes low byte first, so 00 50 is the 0x5000 the log reports, while
    // the data length goes high byte first: 02 00 is 512, the size of the block appended after it.
    return QByteArray("Art-Net", 8) + QByteArray::fromHex("0050000e") + static_cast<char>(sequence) +
           QByteArray::fromHex("0000000200") + QByteArray(512, '\x7f');
}

// Fetches the status document from the server running in this same process. The wait turns the
// event loop, which lets the server answer; a blocking read would stall both sides. Gives an empty
// array after ten seconds without a reply.
QByteArray statusOf(quint16 port) {
    QNetworkAccessManager network;
    QNetworkReply *reply =
        network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/status").arg(port))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10'000)) {
        return {};
    }
    // Deletion waits for a later event loop pass, so the reply can still be read on the next line.
    reply->deleteLater();
    return reply->readAll();
}

} // namespace

class TimeCodeEngineTest : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests of the class. Nothing here advances it, so a timestamp taken when a
    // datagram arrives still equals nowMs() when the test compares it.
    ManualClock _clock;

private slots:
    // Listening is a preference read at launch: no test's choice leaks into the next one's.
    void init() { QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear(); }

    // A desk's DMX and a second of timecode frames: by default the log shows the source starting
    // and nothing per datagram; the detail is there when a rule or a capture asks for it.
    void datagramsLogNothingUnlessDetailIsAsked_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("captureEverything");
        QTest::addColumn<bool>("detailShown");
        QTest::newRow("default") << QString() << false << false;
        // Turning on debug output for one category must leave the timecode category quiet.
        QTest::newRow("another area's detail")
            << QStringLiteral("chronel.server.debug=true") << false << false;
        QTest::newRow("timecode detail rule")
            << QStringLiteral("chronel.timecode.debug=true") << false << true;
        QTest::newRow("verbose") << QStringLiteral("chronel.*.debug=true") << false << true;
        // No rule is set here: the scope of the capture is enough by itself to bring out the
        // detail.
        QTest::newRow("capture of everything") << QString() << true << true;
    }
    void datagramsLogNothingUnlessDetailIsAsked() {
        if (!udpPortIsFree(6454)) {
            QSKIP("UDP port 6454 is taken on this machine: Art-Net not tested");
        }
        QFETCH(QString, rules);
        QFETCH(bool, captureEverything);
        QFETCH(bool, detailShown);
        Container container(_clock);
        // Both settings have to be stored before the engine is created, since it reads them when
        // it connects.
        container.appSettingsProvider().setTimecodeNetworkInterface(std::string("127.0.0.1"));
        container.appSettingsProvider().setTimecodeListening(true);
        auto &engine = container.roomStateProvider(); // it starts the listening
        // Waits for the delayed connection to bind its socket. Datagrams sent earlier would be
        // lost, and the start-up lines would land in the capture opened below, whose content is
        // compared in full.
        QTRY_COMPARE(container.timeCodeIngestorProvider().boundSocketCount(), 1);

        QLoggingCategory::setFilterRules(rules);
        {
            LogCapture log(captureEverything ? LogCapture::Scope::everything : LogCapture::Scope::shown);
            // Four DMX packets before each frame, a frame at a time: a socket's buffer holds them.
            constexpr int frames = 25;
            constexpr int dmxPerFrame = 4;
            for (int frame = 0; frame < frames; ++frame) {
                for (int i = 0; i < dmxPerFrame; ++i) {
                    sendToLoopback(6454, artNetDmx(frame * dmxPerFrame + i));
                }
                sendToLoopback(6454, artNetTimeCode(frame));
                const std::string tc =
                    "02:03:04:" + QStringLiteral("%1").arg(frame, 2, 10, QLatin1Char('0')).toStdString();
                // Every frame has a different time, so reaching it proves this very datagram was
                // handled. The DMX packets sent before it went to the same socket and were read
                // first, so their log lines are in by then too.
                QTRY_VERIFY(engine.state()->timecode && engine.state()->timecode->tc == tc);
            }
            if (detailShown) {
                // 25 frames with 4 packets each make 100 unrecognised datagrams, one line apiece.
                QCOMPARE(log.count("OpCode non reconnu: 0x5000"), frames * dmxPerFrame);
                QVERIFY(log.contains("Art-Net TC: 02:03:04:24, Rate: 25, DF: false"));
            } else {
                // The source starting, once.
                QCOMPARE(log.lines(), (std::vector<std::string>{
                                          "RoomStateProvider: ✅ Timecode reçu depuis stream: 02:03:04:00",
                                          "RoomStateProvider: Timecode reçu: 02:03:04:00"}));
            }
        }
        // Filter rules hold for the whole process, so they are reset before the next row runs.
        QLoggingCategory::setFilterRules(QString());
        container.timeCodeIngestorProvider().stopListening();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the port is free again
    }
    void connectsAfterCreationAndStoresEverySignal() {
        LogCapture log;
        Container container(_clock);
        auto &engine = container.roomStateProvider();
        // No event loop has turned since the engine was created, so its delayed connection cannot
        // have run yet.
        QVERIFY(!log.contains(initialising)); // not before the delay
        QTRY_VERIFY(log.containsPrefix("RoomStateProvider: ℹ️"));
        QCOMPARE(engineLines(log),
                 (std::vector<std::string>{
                     initialising, "RoomStateProvider: timeCodeIngestorProvider obtenu, isListening=false",
                     subscribed,
                     "RoomStateProvider: ℹ️ Écoute non démarrée automatiquement "
                     "(timecodeListening=false)"}));
        auto &ingestor = container.timeCodeIngestorProvider();
        QVERIFY(!ingestor.isListening());

        log.clear();
        // Emitted by hand, without a socket. The state is read on the next line with no wait, so
        // the engine has to take the signal during the emit itself.
        emit ingestor.timeCodeStream(signalWithTc("01:02:03:04"));
        QVERIFY(engine.state()->timecode.has_value());
        // Comparing the JSON covers type, source and timestamp as well as the time.
        QCOMPARE(chronel::models::dumpCompact(engine.state()->timecode->toJson()),
                 chronel::models::dumpCompact(signalWithTc("01:02:03:04").toJson()));
        QCOMPARE(log.lines(),
                 (std::vector<std::string>{"RoomStateProvider: ✅ Timecode reçu depuis stream: 01:02:03:04",
                                           "RoomStateProvider: Timecode reçu: 01:02:03:04"}));

        // A lost signal leaves the show: the displays stop showing it.
        log.clear();
        QSignalSpy changes(&engine, &chronel::providers::RoomStateNotifier::stateChanged);
        emit ingestor.signalLost();
        QVERIFY(!engine.state()->timecode.has_value());
        QCOMPARE(changes.count(), 1);
        QVERIFY(log.contains("RoomStateProvider: Timecode perdu"));
        // With no timecode left to drop, a second loss must not notify the listeners again.
        emit ingestor.signalLost();
        QCOMPARE(changes.count(), 1);
        emit ingestor.timeCodeStream(signalWithTc("01:02:03:04"));

        // After dispose the engine no longer follows the stream.
        engine.dispose();
        emit ingestor.timeCodeStream(signalWithTc("09:09:09:09"));
        // The state stays readable after dispose and keeps the last signal stored before it.
        QCOMPARE(engine.state()->timecode->tc, std::string("01:02:03:04"));
    }

    void disposedBeforeTheDelayNeverConnects() {
        LogCapture log;
        Container container(_clock);
        container.roomStateProvider().dispose();
        // Three times the delay, with the event loop turning, leaves ample time for a connection
        // that dispose failed to cancel to show itself.
        QTest::qWait(3 * chronel::providers::RoomStateNotifier::timecodeConnectDelayMs);
        QVERIFY(!log.contains(initialising));
    }

    void ingestorAlreadyListeningIsLeftAlone() {
        LogCapture log;
        Container container(_clock);
        auto &ingestor = container.timeCodeIngestorProvider();
        // With all protocols off, listening starts without binding a port. Art-Net still being off
        // at the end shows that the engine did not apply the stored settings over a running
        // ingestor, although timecodeListening is true.
        ingestor.configureProtocols(false, QStringLiteral("any"), false, false);
        ingestor.startListening();
        container.appSettingsProvider().setTimecodeListening(true);
        container.roomStateProvider();
        QTRY_VERIFY(log.containsPrefix("RoomStateProvider: ℹ️"));
        QVERIFY(log.contains("RoomStateProvider: timeCodeIngestorProvider obtenu, isListening=true"));
        QVERIFY(log.contains(
            "RoomStateProvider: ℹ️ Écoute non démarrée automatiquement (timecodeListening=true)"));
        QVERIFY(!ingestor.artNetEnabled());
    }

    // The whole road: a datagram on the wire, the engine's state, the status document of the server.
    void startsArtNetWhenTheSettingsAskAndTheSignalReachesTheStatus() {
        if (!udpPortIsFree(6454)) {
            QSKIP("UDP port 6454 is taken on this machine: Art-Net not tested");
        }
        LogCapture log;
        Container container(_clock);
        container.appSettingsProvider().setTimecodeNetworkInterface(std::string("127.0.0.1"));
        container.appSettingsProvider().setTimecodeListening(true);
        auto &engine = container.roomStateProvider();
        QTRY_VERIFY(log.contains("RoomStateProvider: ✅ Écoute démarrée, isListening=true"));
        QVERIFY(log.contains("RoomStateProvider: 🚀 Démarrage automatique de l'écoute du timecode..."));
        QVERIFY(log.contains("Écoute Art-Net TimeCode sur UDP 6454 (127.0.0.1)"));
        const auto &ingestor = container.timeCodeIngestorProvider();
        QVERIFY(ingestor.artNetEnabled() && !ingestor.proDjLinkEnabled() && !ingestor.rtpMidiEnabled());
        QCOMPARE(ingestor.boundSocketCount(), 1);

        auto &server = container.serverProvider().state();
        QVERIFY(server.start().ok());
        // Sent on and on, as gear does: a timecode that stops for four frames leaves the show.
        const QByteArray timecode = QByteArray("Art-Net", 8) + QByteArray::fromHex("0097000e00000504030202");
        QTimer gear;
        QObject::connect(&gear, &QTimer::timeout, [&timecode] { sendToLoopback(6454, timecode); });
        gear.start(20);
        QTRY_VERIFY(engine.state()->timecode.has_value());
        QVERIFY(log.contains("RoomStateProvider: Timecode reçu: 02:03:04:05"));

        const auto status =
            chronel::models::parseJson(statusOf(static_cast<quint16>(server.port())).toStdString());
        // Stopped after the status has been fetched: the request turns the event loop, and the
        // timer must go on sending meanwhile or the signal could be lost before the server
        // answers.
        gear.stop();
        const std::string expected =
            "{\"type\":\"ARTNET\",\"tc\":\"02:03:04:05\",\"fps\":\"29.97\",\"drop\":true,"
            "\"source\":\"UDP 6454 (127.0.0.1)\",\"timestamp\":" +
            std::to_string(_clock.nowMs()) + "}";
        QCOMPARE(chronel::models::dumpCompact(status.at("timecode")), expected);
        server.stop();
    }
};

// Supplies the QCoreApplication whose event loop the sockets and timers need, without a display.
// The moc include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TimeCodeEngineTest)
#include "tst_timecode_engine.moc"
