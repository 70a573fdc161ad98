/*
 * Runs the auto-start polling against a real container and server, and follows it mostly through
 * the captured log. Each case sets the preference and the server's state, calls initialize(), then
 * waits for the static polling flag to drop before it reads the log. The outcomes covered are
 * giving up after ten attempts, starting at the first one, and leaving a running server alone. The
 * last case calls _startServer() directly, without the polling.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/server_provider.h"
#include "providers/server_status.h"
#include "services/server/chronel_server.h"
#include "ui/configuration/server/auto_start_service.h"

#include <QSettings>
#include <QTest>

#include <memory>

using namespace chronel;
using chronel::providers::Container;
using chronel::ui::AutoStartService;

namespace {

// A port of its own, away from a real show's 8080.
constexpr int testPort = 28'431;

// The line that closes the log block. The sign takes several bytes in the string, so it is
// appended 47 times: the std::string constructor that repeats a character takes a single char.
const std::string rule = [] {
    std::string line;
    for (int i = 0; i < 47; ++i) {
        line += "═";
    }
    return line;
}();

} // namespace

class AutoStartServiceTest : public QObject {
    Q_OBJECT

private:
    // Declared before the container, which is built from it, so that it is destroyed after it.
    models::SystemClock _clock;
    std::unique_ptr<Container> _container;

    // QTRY keeps the event loop turning, which lets the attempts go on during the wait. Ten
    // seconds is the limit for all ten of them.
    void waitForPollingToEnd() { QTRY_VERIFY_WITH_TIMEOUT(!AutoStartService::isPolling(), 10'000); }

private slots:
    void init() {
        // Cleared before the container is built, so that an auto-start choice left by another case
        // or run is not picked up.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
        _container = std::make_unique<Container>(_clock);
        // The server is created but not started. Each case decides whether it already runs when
        // the polling begins.
        _container->serverProvider().createServer(testPort);
    }
    void cleanup() {
        // The server is reached through the container, so it is stopped before the container goes.
        _container->serverProvider().state().stop();
        _container.reset();
    }

    void offGivesUpAfterTenAttempts() {
        // The capture is set up before initialize(), so that the opening line of the polling is in
        // it.
        LogCapture log;
        AutoStartService::initialize(*_container);
        waitForPollingToEnd();
        QCOMPARE(log.count("AutoStartService: Verification au demarrage"), 1);
        QVERIFY(log.contains("  Tentative 1/10:"));
        QVERIFY(log.contains("  Tentative 10/10:"));
        QVERIFY(!log.contains("  Tentative 11/10:"));
        // The preference is read again at each attempt and logged each time, so switching it on
        // during the polling could still count.
        QCOMPARE(log.count("    - Auto-demarrage active: false"), 10);
        const std::vector<std::string> &lines = log.lines();
        // The block ends with the verdict, the rule and an empty line, hence the verdict at the
        // third place from the end.
        QCOMPARE(lines.at(lines.size() - 3),
                 std::string("    -> Auto-demarrage desactive, pas de demarrage"));
        QCOMPARE(lines.at(lines.size() - 2), rule);
        QCOMPARE(lines.back(), std::string());
        QVERIFY(!_container->serverProvider().state().isRunning());
        QVERIFY(!_container->serverStatusProvider().running());
    }

    void onStartsTheServerAtTheFirstAttempt() {
        _container->appSettingsProvider().setAutoStartServer(true);
        LogCapture log;
        AutoStartService::initialize(*_container);
        waitForPollingToEnd();
        QVERIFY(log.contains("  Tentative 1/10:"));
        // A successful start ends the polling, so a second attempt would mean it went on for
        // nothing.
        QVERIFY(!log.contains("  Tentative 2/10:"));
        QVERIFY(log.contains("    -> Lancement du serveur..."));
        QVERIFY(log.contains("_startServer: Appel de server.start()..."));
        QVERIFY(log.contains("_startServer: server.start() termine, isRunning = true"));
        QVERIFY(log.contains("✓✓✓ SERVEUR DEMARRE AUTOMATIQUEMENT AVEC SUCCES ✓✓✓"));
        QVERIFY(_container->serverProvider().state().isRunning());
        // The server and the status provider are separate states, and a start made by the service
        // must bring both to running.
        QVERIFY(_container->serverStatusProvider().running());
    }

    void onWithTheServerAlreadyRunningWarns() {
        _container->appSettingsProvider().setAutoStartServer(true);
        QVERIFY(_container->serverProvider().state().start().ok());
        // start() is called on the server itself here, so the status is set by hand to match.
        _container->serverStatusProvider().setRunning(true);
        LogCapture log;
        AutoStartService::initialize(*_container);
        waitForPollingToEnd();
        // A server that already runs doesn't end the polling early: it uses up its ten attempts,
        // then warns. The last check shows that _startServer() was never entered.
        QVERIFY(log.contains("  Tentative 10/10:"));
        QVERIFY(log.contains("    -> ATTENTION: Auto-demarrage active mais serveur ne demarre pas!"));
        QVERIFY(log.contains("    -> Verifier les logs du serveur"));
        QVERIFY(!log.contains("_startServer: Debut du demarrage..."));
    }

    void startServerWhenRunningDoesNothing() {
        QVERIFY(_container->serverProvider().state().start().ok());
        LogCapture log;
        // It must stop after reading isRunning, before the call to server.start().
        AutoStartService::_startServer(*_container);
        QVERIFY(log.contains("_startServer: Server instance obtenue, isRunning = true"));
        QVERIFY(log.contains("_startServer: Serveur deja en cours"));
        QVERIFY(!log.contains("_startServer: Appel de server.start()..."));
    }
};

QTEST_GUILESS_MAIN(AutoStartServiceTest)
#include "tst_auto_start_service.moc"
