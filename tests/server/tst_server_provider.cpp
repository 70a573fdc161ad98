/*
 * Checks how the holder of the server chooses and remembers its port, starts and stops it, and
 * passes room state changes on to connected displays. Every test begins with a new Container on
 * emptied settings and app data; building another Container within a test plays a relaunch, where
 * only what was stored carries over. The tests act through the container's notifiers and then look
 * at the server from outside, over a WebSocket or an HTTP request. One manual clock serves all
 * containers, so times can be compared exactly.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "server_test_support.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::models::Json;
using chronel::providers::Container;
using chronel::services::ChronelServer;
using chronel::testing::DisplayClient;

namespace {
// Tests add offsets of their own, so that a port still held by one does not shift the number
// another expects.
constexpr int firstPort = 23000;
} // namespace

class ServerProviderTest : public QObject {
    Q_OBJECT

private:
    // Moves only through advance(). Declared before the container, so it is destroyed after it.
    models::ManualClock _clock{1'700'000'000'000};
    std::unique_ptr<Container> _container;

    // Looked up at each call, because a reference kept across a replaced container would dangle.
    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }

private slots:
    void initTestCase() {
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
        // Lets QSignalSpy record signals that carry a server pointer, which is not a built-in
        // type.
        qRegisterMetaType<ChronelServer *>();
    }

    void init() {
        // Both are emptied before the container is built, since it takes its preferences from what
        // is stored. The names set in initTestCase decide which locations these are.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QSettings().clear();
        _container = std::make_unique<Container>(_clock);
    }

    void cleanup() { _container.reset(); }

    // With empty settings the port is 8080. Asking for the provider creates the server with its
    // state source attached, but does not make it listen.
    void createdForPort8080AndStopped() {
        ChronelServer &server = _container->serverProvider().state();
        QCOMPARE(server.port(), 8080);
        QVERIFY(!server.isRunning());
        QVERIFY(server.hasStateSource());
        QVERIFY(!_container->serverProvider().isRunning());
    }

    // The displays keep the address they were given: a relaunch tries the port last bound first,
    // then the next free ones.
    void startedPortIsTriedFirstAtTheNextLaunch() {
        // Occupies 23040, so the start below has to move on to 23041.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::AnyIPv4, firstPort + 40));
        QVERIFY(_container->serverProvider().start(firstPort + 40).ok());
        QCOMPARE(_container->serverProvider().state().port(), firstPort + 41);
        // The port remembered is the one bound, not the one asked for.
        QCOMPARE(_container->appSettingsProvider().state().serverPort, std::optional<int>(firstPort + 41));
        // Stopped before the relaunch: the new container is built while the old one still exists,
        // and would otherwise find 23041 taken by it.
        _container->serverProvider().stop();
        other.close();

        _container = std::make_unique<Container>(_clock); // a relaunch
        QCOMPARE(providers::ServerNotifier::rememberedPort(*_container), firstPort + 41);
        ChronelServer &again = _container->serverProvider().state();
        QCOMPARE(again.port(), firstPort + 41);
        // Without an argument the server's own port is used, here the remembered one.
        QVERIFY(_container->serverProvider().start().ok());
        QCOMPARE(again.port(), firstPort + 41);
        _container->serverProvider().stop();

        // Taken at the next launch: the next free one, as before, and that one is remembered.
        QVERIFY(other.listen(QHostAddress::AnyIPv4, firstPort + 41));
        _container = std::make_unique<Container>(_clock);
        QVERIFY(_container->serverProvider().start().ok());
        // 23041 is occupied this time, so the search ends one higher.
        QCOMPARE(_container->serverProvider().state().port(), firstPort + 42);
        QCOMPARE(_container->appSettingsProvider().state().serverPort, std::optional<int>(firstPort + 42));
        _container->serverProvider().stop();
    }

    // The holder is the one that starts and stops: it says so once per change, whoever asked.
    void startAndStopAreSignalledOnce() {
        providers::ServerNotifier &holder = _container->serverProvider();
        QSignalSpy running(&holder, &providers::ServerNotifier::runningChanged);
        // Ports end at 65,535.
        QVERIFY(!holder.start(70'000).ok()); // no such port: stays stopped, nothing said
        QVERIFY(!holder.isRunning());
        QCOMPARE(running.count(), 0);

        QVERIFY(holder.start(firstPort + 300).ok());
        QVERIFY(holder.isRunning());
        QVERIFY(holder.state().isRunning());
        QVERIFY(holder.start(firstPort + 400).ok()); // already running: the port asked is ignored
        QCOMPARE(holder.state().port(), firstPort + 300);
        holder.stop();
        // A second stop changes nothing, so the count below is 2: one true, one false.
        holder.stop();
        QVERIFY(!holder.state().isRunning());
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.at(0).at(0).toBool(), true);
        QCOMPARE(running.at(1).at(0).toBool(), false);

        // A running server replaced: the one held is stopped, and that is said too.
        QVERIFY(holder.start().ok());
        holder.createServer(firstPort + 500);
        QVERIFY(!holder.isRunning());
        // Two from before, one for the start and one for the stop that the replacement causes. The
        // new server is not started in its place.
        QCOMPARE(running.count(), 4);
        QCOMPARE(running.last().at(0).toBool(), false);
    }

    void startAtLaunchFollowsThePreference_data() {
        QTest::addColumn<bool>("autoStart");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void startAtLaunchFollowsThePreference() {
        QFETCH(bool, autoStart);
        _container->appSettingsProvider().setAutoStartServer(autoStart);
        // The old container is still alive while the new one is built, so the preference has to be
        // stored by the time setAutoStartServer returns, not when the container goes.
        _container = std::make_unique<Container>(_clock); // a launch reads the preference
        providers::ServerNotifier &holder = _container->serverProvider();
        // Gives the server a port of this test's own; creating it does not start it, whatever the
        // preference.
        holder.createServer(firstPort + 600);
        holder.startIfAutoStart();
        QCOMPARE(holder.isRunning(), autoStart);
        holder.startIfAutoStart(); // running already: nothing more
        QCOMPARE(holder.state().port(), firstPort + 600);
        holder.stop();
    }

    void engineChangesReachTheDisplays() {
        providers::ServerNotifier &holder = _container->serverProvider();
        // Attached before createServer so that the replacement is counted.
        QSignalSpy replaced(&holder, &providers::ServerNotifier::stateChanged);
        ChronelServer &server = holder.createServer(firstPort);
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(&holder.state(), &server);
        // Started directly and not through the holder: the feed is set up when the server is
        // created.
        QVERIFY(server.start().ok());

        QVERIFY(engine()
                    .addTimer(models::Chronel::create({.id = "A", .title = "Accueil", .durationMs = 60'000}))
                    .ok());
        engine().selectTimer("A");
        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(server.port())));
        // Connecting alone brings a first message with the current state, so later counts start
        // from 1.
        QVERIFY(display.waitForMessages(1));
        QCOMPARE(display.messages().front()["data"]["timer"]["name"].get<std::string>(),
                 std::string("Accueil"));

        engine().start();
        QVERIFY(display.waitForMessages(2));
        _clock.advance(2'500);
        // A change that does not touch the transport still carries the transport rebased to now.
        engine().setBlackout(true);
        QVERIFY(display.waitForMessages(3));
        const Json &data = display.messages().back()["data"];
        QCOMPARE(data["blackout"].get<bool>(), true);
        QCOMPARE(data["utc_now"].get<std::int64_t>(), _clock.nowMs());
        // Start and remaining time move together: 60,000 less 2,500 is 57,500, counted from
        // 1,700,000,002,500 and no longer from the original start.
        QCOMPARE(data["started_at"].get<std::int64_t>(), _clock.nowMs());
        QCOMPARE(data["remaining_ms"].get<std::int64_t>(), std::int64_t(57'500));
        QCOMPARE(data["transport"]["remaining_ms"].get<std::int64_t>(), std::int64_t(57'500));

        // The status document reads the engine the same way.
        _clock.advance(500);
        const testing::RawReply status =
            testing::request(static_cast<quint16>(server.port()), "GET", "/api/status");
        const Json document = models::parseJson(status.body.toStdString());
        // Nothing changed in the engine during the last 500 ms, so 57,000 can only come from
        // computing the time at the request.
        QCOMPARE(document["transport"]["remaining_ms"].get<std::int64_t>(), std::int64_t(57'000));
        QCOMPARE(document["utc_now"].get<std::int64_t>(), _clock.nowMs());
    }

    // The feed must follow the server now held, not the first one created.
    void aReplacementServerIsFedToo() {
        providers::ServerNotifier &holder = _container->serverProvider();
        holder.createServer(firstPort + 100);
        ChronelServer &second = holder.createServer(firstPort + 200);
        QVERIFY(second.start().ok());
        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(second.port())));
        // The connection's first message is awaited before the change, so that the second one is
        // known to come from it.
        QVERIFY(display.waitForMessages(1));
        engine().setAutoAdvance(true);
        QVERIFY(display.waitForMessages(2));
        QCOMPARE(display.messages().back()["data"]["auto_advance"].get<bool>(), true);
    }
};

QTEST_GUILESS_MAIN(ServerProviderTest)
#include "tst_server_provider.moc"
