#include "headless_program.h"
#include "models/json_read.h"
#include "network_namespace.h"
#include "server_test_support.h"
#include "udp_ports.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using chronel::testing::request;
using chronel::testing::waitFor;

// A rack machine left listening to timecode: relaunched without a window, it listens again on the
// interface chosen, and the timecode from the gear reaches the status document. The network is one
// of the test's own, in a network namespace (see network_namespace.h).
class HeadlessTimecodeTest : public QObject {
    Q_OBJECT

private slots:
    void listensAgainAtLaunchAndReportsTheTimecode() {
        NetworkNamespace network;
        if (!network.unavailableReason().isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("No network namespace for the headless timecode test: ") +
                             network.unavailableReason()));
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // What the timecode panel leaves in the machine preferences when the operator starts listening.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config/Chronel")));
        QFile preferences(home.filePath(QStringLiteral(".config/Chronel/Chronel.conf")));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\ntimecode_listening=true\ntimecode_network_interface=10.99.0.1\n");
        preferences.close();

        HeadlessProgram headless(home);
        const quint16 port = headless.startServing({"--headless", "--port", "18411", "--verbose"});
        QVERIFY2(port != 0, headless.output.constData());

        // Sent on and on from the gear side, as a desk does.
        const std::unique_ptr<QUdpSocket> gear = network.gearSocket();
        const QByteArray timecode = artNetTimeCode(7);
        QTimer desk;
        connect(&desk, &QTimer::timeout, &desk,
                [&] { gear->writeDatagram(timecode, QHostAddress(QStringLiteral("10.99.0.1")), 6454); });
        desk.start(20);
        chronel::models::Json status;
        const bool reported = waitFor(
            [&] {
                status = chronel::models::parseJson(request(port, "GET", "/api/status").body.toStdString());
                return status.is_object() && status.contains("timecode") && !status.at("timecode").is_null();
            },
            20'000);
        desk.stop();
        QVERIFY2(reported, headless.output.constData());
        const chronel::models::Json &reportedTimecode = status.at("timecode");
        QCOMPARE(reportedTimecode.at("type").get<std::string>(), std::string("ARTNET"));
        QCOMPARE(reportedTimecode.at("tc").get<std::string>(), std::string("02:03:04:07"));
        // The log comes through a pipe, behind the answers: waited for. --verbose shows each
        // datagram's detail too.
        const bool logged = waitFor(
            [&] {
                return headless.output.contains("Écoute Art-Net TimeCode sur UDP 6454 (10.99.0.1)") &&
                       headless.output.contains("Art-Net TC: 02:03:04:07");
            },
            10'000);
        QVERIFY2(logged, headless.output.constData());

        headless.process.terminate();
        QVERIFY(headless.process.waitForFinished(20'000));
        QCOMPARE(headless.process.exitCode(), 0);
    }

    // The timecode switches of the command line are kept: a relaunch without them listens as the
    // last one did, here to Pro DJ Link alone, from a store that an older version wrote.
    void switchesAreKeptForTheNextLaunch() {
        NetworkNamespace network;
        if (!network.unavailableReason().isEmpty()) {
            QSKIP(qPrintable(QStringLiteral("No network namespace for the headless timecode test: ") +
                             network.unavailableReason()));
        }
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config/Chronel")));
        QFile preferences(home.filePath(QStringLiteral(".config/Chronel/Chronel.conf")));
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\ntimecode_network_interface=10.99.0.1\n");
        preferences.close();

        HeadlessProgram headless(home);
        for (const QStringList &switches : {QStringList{"--timecode", "on", "--timecode-protocols",
                                                        "prodjlink", "--timecode-interface", "any"},
                                            QStringList{}}) {
            const quint16 port =
                headless.startServing(QStringList{"--headless", "--port", "18412"} + switches);
            QVERIFY2(port != 0, headless.output.constData());
            const bool listening = waitFor(
                [&] { return headless.output.contains("Écoute Pro DJ Link sur UDP 50001 (0.0.0.0)"); },
                10'000);
            QVERIFY2(listening, headless.output.constData());
            QVERIFY2(!headless.output.contains("Écoute Art-Net"), headless.output.constData());
            headless.process.terminate();
            QVERIFY(headless.process.waitForFinished(20'000));
            QCOMPARE(headless.process.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(HeadlessTimecodeTest)
#include "tst_headless_timecode.moc"
