/*
 * Exercises the server, status, settings and room-state providers of one Container together,
 * checking which port a server takes and what a connected display receives. Each test starts from
 * emptied storage with a new container on a manual clock. Room changes made through engine() must
 * come out as messages at a DisplayClient, with times computed from that clock. Building a second
 * container over the same stored settings plays the part of a relaunch, so order matters there: a
 * port is remembered once the server has started and the status provider has been told so.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/server_status.h"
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
// Base for the ports used below. The tests take offsets 0, 40 to 42, 100 and 200, so that no test
// asks for a port another one uses.
constexpr int firstPort = 23000;
} // namespace

class ServerProviderTest : public QObject {
    Q_OBJECT

private:
    // The providers read this very object, so advancing it changes the times they send. It is
    // declared before _container because members are destroyed in reverse order, and the container
    // must go first.
    models::ManualClock _clock{1'700'000'000'000};
    std::unique_ptr<Container> _container;

    // Looks the notifier up on each call, because _container is replaced by init() and in the
    // middle of a test; a stored reference would dangle.
    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }

private slots:
    void initTestCase() {
        // QSettings() and the AppDataLocation path both depend on these names, so they must be set
        // before the first init() clears those places.
        QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
        QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
        // QSignalSpy can only record signal arguments whose types the meta-object system knows.
        qRegisterMetaType<ChronelServer *>();
    }

    void init() {
        // Files and settings are emptied before the container is built. A port left over from the
        // relaunch test, such as 23042, would otherwise make the test that expects 8080 fail.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QSettings().clear();
        _container = std::make_unique<Container>(_clock);
    }

    void cleanup() { _container.reset(); }

    void createdForPort8080AndStopped() {
        // The provider gives a server without any createServer() call. With nothing remembered its
        // port is 8080, and having it does not start it.
        ChronelServer &server = _container->serverProvider().state();
        QCOMPARE(server.port(), 8080);
        QVERIFY(!server.isRunning());
        QVERIFY(server.hasStateSource());
        QVERIFY(!_container->serverStatusProvider().running());
    }

    // The displays keep the address they were given: a relaunch tries the port last bound first,
    // then the next free ones.
    void startedPortIsTriedFirstAtTheNextLaunch() {
        QTcpServer other;
        // Occupies 23040 before the start, so that start() has to move on to 23041.
        QVERIFY(other.listen(QHostAddress::AnyIPv4, firstPort + 40));
        ChronelServer &server = _container->serverProvider().createServer(firstPort + 40);
        QVERIFY(server.start().ok());
        QCOMPARE(server.port(), firstPort + 41);
        // The port reaches the settings with this call, which therefore has to follow start():
        // what is stored is the bound port 23041, not the requested 23040.
        _container->serverStatusProvider().setRunning(true);
        QCOMPARE(_container->appSettingsProvider().state().serverPort, std::optional<int>(firstPort + 41));
        server.stop();
        _container->serverStatusProvider().setRunning(false);
        // Port 23040 is free again, so getting 23041 below shows that the remembered port comes
        // first, not that 23040 was busy.
        other.close();

        // The assignment destroys the old container, so references taken from it must not be used
        // from here on.
        _container = std::make_unique<Container>(_clock); // a relaunch
        QCOMPARE(providers::ServerNotifier::rememberedPort(*_container), firstPort + 41);
        ChronelServer &again = _container->serverProvider().state();
        QCOMPARE(again.port(), firstPort + 41);
        QVERIFY(again.start().ok());
        QCOMPARE(again.port(), firstPort + 41);
        again.stop();

        // Taken at the next launch: the next free one, as before, and that one is remembered.
        QVERIFY(other.listen(QHostAddress::AnyIPv4, firstPort + 41));
        _container = std::make_unique<Container>(_clock);
        ChronelServer &moved = _container->serverProvider().state();
        QVERIFY(moved.start().ok());
        QCOMPARE(moved.port(), firstPort + 42);
        _container->serverStatusProvider().setRunning(true);
        QCOMPARE(_container->appSettingsProvider().state().serverPort, std::optional<int>(firstPort + 42));
        moved.stop();
    }

    void engineChangesReachTheDisplays() {
        providers::ServerNotifier &holder = _container->serverProvider();
        // Attached before createServer(), so that the replacement itself is counted.
        QSignalSpy replaced(&holder, &providers::ServerNotifier::stateChanged);
        ChronelServer &server = holder.createServer(firstPort);
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(&holder.state(), &server);
        QVERIFY(server.start().ok());

        QVERIFY(engine()
                    .addTimer(models::Chronel::create({.id = "A", .title = "Accueil", .durationMs = 60'000}))
                    .ok());
        engine().selectTimer("A");
        // The display connects after the timer was added and selected, yet one message is enough:
        // the first one carries the whole current state.
        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(server.port())));
        QVERIFY(display.waitForMessages(1));
        QCOMPARE(display.messages().front()["data"]["timer"]["name"].get<std::string>(),
                 std::string("Accueil"));

        // The awaited counts run over the whole connection: one message on connecting, a second
        // for the start, a third for the blackout.
        engine().start();
        QVERIFY(display.waitForMessages(2));
        _clock.advance(2'500);
        // A change that does not touch the transport still carries the transport rebased to now.
        engine().setBlackout(true);
        QVERIFY(display.waitForMessages(3));
        const Json &data = display.messages().back()["data"];
        QCOMPARE(data["blackout"].get<bool>(), true);
        QCOMPARE(data["utc_now"].get<std::int64_t>(), _clock.nowMs());
        // Both values move together: the start is 2500 ms later and the remaining time falls from
        // 60000 to 57500, which still describes the same end.
        QCOMPARE(data["started_at"].get<std::int64_t>(), _clock.nowMs());
        QCOMPARE(data["remaining_ms"].get<std::int64_t>(), std::int64_t(57'500));
        QCOMPARE(data["transport"]["remaining_ms"].get<std::int64_t>(), std::int64_t(57'500));

        // The status document reads the engine the same way.
        _clock.advance(500);
        // No engine change happens after the clock moves by 500, so 57000 has to be worked out
        // when the request is answered.
        const testing::RawReply status =
            testing::request(static_cast<quint16>(server.port()), "GET", "/api/status");
        const Json document = models::parseJson(status.body.toStdString());
        QCOMPARE(document["transport"]["remaining_ms"].get<std::int64_t>(), std::int64_t(57'000));
        QCOMPARE(document["utc_now"].get<std::int64_t>(), _clock.nowMs());
    }

    // Creates two servers in a row and starts only the second, which must get the engine's changes
    // although it was not the first one attached.
    void aReplacementServerIsFedToo() {
        providers::ServerNotifier &holder = _container->serverProvider();
        holder.createServer(firstPort + 100);
        ChronelServer &second = holder.createServer(firstPort + 200);
        QVERIFY(second.start().ok());
        DisplayClient display;
        QVERIFY(display.open(static_cast<quint16>(second.port())));
        QVERIFY(display.waitForMessages(1));
        engine().setAutoAdvance(true);
        QVERIFY(display.waitForMessages(2));
        QCOMPARE(display.messages().back()["data"]["auto_advance"].get<bool>(), true);
    }
};

// Creates a QCoreApplication without a GUI; the Qt sockets used here need its event loop.
QTEST_GUILESS_MAIN(ServerProviderTest)
#include "tst_server_provider.moc"
