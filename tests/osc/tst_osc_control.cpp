/*
 * Drives the show through real OSC datagrams on the loopback and compares the resulting room
 * state. Before each test row, init() builds a fresh Container with three timers and a receiver on
 * a free port; send() turns a short command line into a message that carries the token and waits
 * until the receiver has counted it. The command table then compares one summary line, while the
 * other tests look at the receiver's port, its bound addresses and the limiters for failed tokens.
 * Datagrams arrive through the event loop, so results are awaited rather than read at once.
 */
#include "models/chronel.h"
#include "models/clock.h"
#include "osc_datagrams.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using chronel::models::Chronel;
using chronel::models::ManualClock;
using chronel::models::RoomState;
using chronel::providers::Container;
using chronel::providers::OscControl;
using chronel::providers::RemoteControlSettings;
using chronel::tests::OscBuilder;

namespace {

// A port nobody holds right now, found by letting the system choose one on the loopback.
quint16 freeUdpPort() {
    QUdpSocket probe;
    // Port 0 asks the system for an unused one. The probe closes when the function returns, which
    // releases the port for the caller to bind.
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// The parts of the show a remote command can change, in one line.
QString summary(const RoomState &state) {
    // Each arg() fills the lowest marker left, so the calls must keep this order. An empty message
    // text leaves two blanks after the first bar, as the expected lines have it.
    return QStringLiteral("%1 %2 %3 | %4 %5 %6 | blackout %7 auto %8")
        .arg(QString::fromStdString(state.currentId.value_or("-")))
        .arg(state.transport.running ? "running" : "stopped")
        .arg(state.transport.remainingMs)
        .arg(QString::fromStdString(state.message.text))
        .arg(QString::fromUtf8(chronel::models::messageColorName(state.message.color).data()))
        .arg(state.message.visible ? "shown" : "hidden")
        .arg(int(state.blackout))
        .arg(int(state.autoAdvance));
}

} // namespace

class OscControlTest : public QObject {
    Q_OBJECT

private:
    // No test moves this clock, which is why 300000 is still the remaining time after a start.
    // Declared ahead of the container, it is also destroyed after it.
    ManualClock _clock;
    std::unique_ptr<Container> _container;

    // These accessors ask the container on each call, because init() replaces it for each row and
    // a kept reference would dangle.
    RemoteControlSettings &settings() { return _container->remoteControlSettingsProvider(); }
    chronel::services::OscReceiver &receiver() { return _container->oscControlProvider().receiver(); }
    const RoomState &state() { return *_container->roomStateProvider().state(); }

    // "addtime 60000": the token goes first; numbers are sent as integers, those with a point (and
    // nan, inf) as 32-bit reals, T and F as booleans.
    void send(const QString &command, quint16 port = 0) {
        // The first word becomes the address, so "addtime 60000" goes to /chronel/addtime.
        // Splitting at blanks limits a text argument to one word.
        const QStringList words = command.split(QLatin1Char(' '));
        OscBuilder message("/chronel/" + words.front().toStdString());
        message.text(qPrintable(_container->remoteTokenProvider().token()));
        for (const QString &word : words.mid(1)) {
            // The integer is tried first because "60000" would also read as a float; "60000.0"
            // fails toInt() and goes out as a real.
            bool isNumber = false;
            const int number = word.toInt(&isNumber);
            bool isReal = false;
            const float real = word.toFloat(&isReal);
            if (isNumber) {
                message.integer(number);
            } else if (isReal) {
                message.real(real);
            } else if (word == QLatin1String("T") || word == QLatin1String("F")) {
                message.boolean(word == QLatin1String("T"));
            } else {
                message.text(word.toUtf8().constData());
            }
        }
        // Taken before sending, so that the wait below has a fixed count to reach.
        const quint64 before = receiver().datagramCount();
        lo_address address =
            lo_address_new("127.0.0.1", QByteArray::number(port ? port : receiver().localPort()).constData());
        // The call returns a negative number on failure. Inside a helper QVERIFY leaves only the
        // helper: the test is marked as failed, but its caller goes on.
        QVERIFY(lo_send_message(address, message.path().c_str(), message.message()) >= 0);
        lo_address_free(address);
        // A port given by the caller may have no listener, so there is no count to wait for.
        // Otherwise the wait keeps several commands in order, each counted before the next is
        // sent.
        if (!port) {
            QTRY_COMPARE(receiver().datagramCount(), before + 1);
        }
    }

private slots:
    void init() {
        // Done before the container is built, so that it starts without anything an earlier row
        // stored.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
        // The port is set while OSC is off, and the switch comes last, after the timers exist. The
        // receiver then has no reason to bind any port but the one chosen here.
        settings().setOscEnabled(false);
        settings().setOscPort(freeUdpPort());
        auto &engine = _container->roomStateProvider();
        // 5, 10 and 15 minutes give the 300000, 600000 and 900000 found in the expected lines.
        for (const auto &[id, minutes] : {std::pair{"t1", 5}, {"t2", 10}, {"t3", 15}}) {
            QVERIFY(engine.addTimer(Chronel::create({.id = id, .title = id, .durationMs = minutes * 60'000}))
                        .ok());
        }
        engine.selectTimer("t1");
        settings().setOscEnabled(true);
        QVERIFY(receiver().isListening());
    }

    void cleanup() {
        // Comes before reset(), since settings() goes through the container.
        settings().setOscEnabled(false);
        settings().setOscPort(RemoteControlSettings::defaultOscPort);
        _container.reset();
    }

    void commands_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("expected");
        // The end of the summary when neither the message nor a switch has changed.
        const QString idle = " |  green hidden | blackout 0 auto 0";
        QTest::newRow("start") << QStringList{"start"} << "t1 running 300000" + idle;
        QTest::newRow("pause") << QStringList{"start", "pause"} << "t1 stopped 300000" + idle;
        QTest::newRow("toggle twice") << QStringList{"toggle", "toggle"} << "t1 stopped 300000" + idle;
        QTest::newRow("next") << QStringList{"next"} << "t2 stopped 600000" + idle;
        // From t1 the steps lead to t2, t3 and back to t2.
        QTest::newRow("previous") << QStringList{"next", "next", "previous"} << "t2 stopped 600000" + idle;
        // Sent as an integer, the argument is a position counted from 1; the next row sends a
        // text, which is taken as an id.
        QTest::newRow("select by position") << QStringList{"select 3"} << "t3 stopped 900000" + idle;
        QTest::newRow("select by id") << QStringList{"select t2"} << "t2 stopped 600000" + idle;
        QTest::newRow("select an unknown id") << QStringList{"select t9"} << "t1 stopped 300000" + idle;
        QTest::newRow("+1 min") << QStringList{"addtime 60000"} << "t1 stopped 360000" + idle;
        // 240000 after the subtraction, and reset brings back the full 300000.
        QTest::newRow("-1 min, then reset")
            << QStringList{"subtracttime 60000", "reset"} << "t1 stopped 300000" + idle;
        QTest::newRow("-1 min") << QStringList{"subtracttime 60000"} << "t1 stopped 240000" + idle;
        QTest::newRow("message") << QStringList{"message Conclure red"}
                                 << "t1 stopped 300000 | Conclure red shown | blackout 0 auto 0";
        // Hiding keeps the text. No colour was sent, so it is green.
        QTest::newRow("hide the message") << QStringList{"message Conclure", "hidemessage"}
                                          << "t1 stopped 300000 | Conclure green hidden | blackout 0 auto 0";
        QTest::newRow("flash a text") << QStringList{"flash Vite orange"}
                                      << "t1 stopped 300000 | Vite orange shown | blackout 0 auto 0";
        QTest::newRow("blackout 1") << QStringList{"blackout 1"}
                                    << "t1 stopped 300000 |  green hidden | blackout 1 auto 0";
        QTest::newRow("blackout T then F")
            << QStringList{"blackout T", "blackout F"} << "t1 stopped 300000" + idle;
        QTest::newRow("blackout toggle")
            << QStringList{"blackout toggle"} << "t1 stopped 300000 |  green hidden | blackout 1 auto 0";
        QTest::newRow("autoadvance without value toggles")
            << QStringList{"autoadvance"} << "t1 stopped 300000 |  green hidden | blackout 0 auto 1";
        QTest::newRow("bad argument changes nothing")
            << QStringList{"addtime soixante"} << "t1 stopped 300000" + idle;
        // No duration goes negative or out of the numbers, whatever its type on the wire.
        QTest::newRow("+1 min as a real") << QStringList{"addtime 60000.0"} << "t1 stopped 360000" + idle;
        // Seven values with two commands make fourteen rows. Taken as it stands, a negative value
        // would make addtime subtract, while 1.5 is no whole number of milliseconds.
        for (const char *ms : {"-60000", "-60000.0", "0", "nan", "inf", "-inf", "1.5"}) {
            for (const char *command : {"addtime", "subtracttime"}) {
                QTest::addRow("%s %s changes nothing", command, ms)
                    << QStringList{QStringLiteral("%1 %2").arg(QLatin1String(command), QLatin1String(ms))}
                    << "t1 stopped 300000" + idle;
            }
        }
    }

    void commands() {
        QFETCH(QStringList, commands);
        QFETCH(QString, expected);
        for (const QString &command : commands) {
            send(command);
        }
        // Polled, as the state may follow the datagram a little later. send() has already waited
        // for each command to be counted, so a row that expects no change is not compared before
        // its command has arrived.
        QTRY_COMPARE(summary(state()), expected);
    }

    void theSwitchAndThePortAreFollowedLive() {
        // Remembered now, because the datagram below has to go to the port just given up.
        const quint16 first = receiver().localPort();
        settings().setOscEnabled(false);
        QVERIFY(!receiver().isListening());
        send(QStringLiteral("start"), first);
        QTest::qWait(50); // nothing listens: the datagram is lost, there is no event to wait for
        QVERIFY(!state().transport.running);

        const quint16 second = freeUdpPort();
        settings().setOscPort(second);
        // A new port alone does not open the receiver while the switch is off.
        QVERIFY(!receiver().isListening());
        settings().setOscEnabled(true);
        QCOMPARE(receiver().localPort(), second);
        send(QStringLiteral("start"));
        QTRY_VERIFY(state().transport.running);

        QUdpSocket holder;
        const quint16 busy = freeUdpPort();
        // Holds the port on all IPv4 addresses without sharing, and stays alive to the end of the
        // test, so the receiver's own bind has to fail.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, busy, QAbstractSocket::DontShareAddress));
        settings().setOscPort(busy);
        QVERIFY(!receiver().isListening());
        QCOMPARE(receiver().errorText(), QStringLiteral("Port UDP %1 déjà utilisé").arg(busy));
        // The switch was left on throughout: a free port is enough to listen again and no toggling
        // is needed.
        settings().setOscPort(second);
        QVERIFY(receiver().isListening());
    }

    // Anyone can send datagrams with a controller's address as their source: failures over OSC
    // block OSC only, never the same address's HTTP and WebSocket control.
    void forgedOscFailuresLeaveTheOtherTransportsOpen() {
        QUdpSocket forger;
        const quint64 before = receiver().datagramCount();
        // Exactly as many wrong tokens as the limiter allows, so the last of them has to be the
        // one that blocks.
        for (int i = 0; i < chronel::services::AuthRateLimiter::maxFailures; ++i) {
            forger.writeDatagram(OscBuilder("/chronel/start").text("mauvais").bytes(),
                                 QHostAddress::LocalHost, receiver().localPort());
        }
        QTRY_COMPARE(receiver().datagramCount(), before + chronel::services::AuthRateLimiter::maxFailures);
        // Same address, two limiters: only the one for OSC may have counted these failures.
        QVERIFY(_container->oscAuthRateLimiterProvider().isBlocked(QStringLiteral("127.0.0.1")));
        QVERIFY(!_container->authRateLimiterProvider().isBlocked(QStringLiteral("127.0.0.1")));
    }

    void aChosenInterfaceIsBoundWithTheLoopback() {
        _container->appSettingsProvider().setSelectedNetworkInterface("127.0.0.1");
        // The chosen address is the loopback itself, so it is listed once, not twice.
        QCOMPARE(receiver().boundAddresses(),
                 QStringList{QStringLiteral("127.0.0.1:%1").arg(settings().oscPort())});
        // Without a choice the receiver listens on all IPv4 addresses. Both changes take effect at
        // once, with OSC left on and the port unchanged.
        _container->appSettingsProvider().setSelectedNetworkInterface(std::nullopt);
        QCOMPARE(receiver().boundAddresses(),
                 QStringList{QStringLiteral("0.0.0.0:%1").arg(settings().oscPort())});
    }
};

// Sockets and the QTRY waits need an event loop, so an application object is created here, but one
// without a GUI.
QTEST_GUILESS_MAIN(OscControlTest)
#include "tst_osc_control.moc"
