/*
 * Polls the settings and the server status on a timer and starts the server once the setting is on
 * and the server is not running. The timer and the attempt counter are shared by the whole
 * process, so there is one polling run at a time. Each tick goes through poll(), which logs what
 * it sees and then starts the server, waits for the next tick or gives up at the last attempt.
 * Polling ends before the start is tried, so a failed start is logged and not repeated.
 */
#include "ui/configuration/server/auto_start_service.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/server_provider.h"
#include "providers/server_status.h"
#include "services/log.h"
#include "services/server/chronel_server.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace chronel::ui {

namespace {

const QString rule = QString(47, QChar(0x2550)); // "═" × 47

QString yesNo(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The one polling timer; it belongs to the container it reads, so it goes with it.
QPointer<QTimer> pollTimer;
// Counts the looks of the current run; initialize() sets it back to 0.
int attempts = 0;

// Called from within the timer's own timeout, so the timer is deleted later, not at once; stopping
// it first prevents another tick before the event loop deletes it. The QPointer then becomes null
// by itself.
void stopPolling() {
    if (pollTimer) {
        pollTimer->stop();
        pollTimer->deleteLater();
    }
}

void poll(providers::Container &container) {
    ++attempts;
    try {
        const bool autoStart = container.appSettingsProvider().state().autoStartServer;
        const bool running = container.serverStatusProvider().running();
        // The heading is logged only at the first look of a run.
        if (attempts == 1) {
            logLine("");
            logLine(rule);
            logLine("AutoStartService: Verification au demarrage");
            logLine(rule);
        }
        logLine(QStringLiteral("  Tentative %1/%2:").arg(attempts).arg(AutoStartService::maxAttempts));
        logLine(QStringLiteral("    - Auto-demarrage active: ") + yesNo(autoStart));
        logLine(QStringLiteral("    - Serveur en cours: ") + yesNo(running));
        // Stopping comes first so that no later tick can start the server a second time in this
        // run.
        if (autoStart && !running) {
            logLine("    -> Lancement du serveur...");
            logLine(rule);
            logLine("");
            stopPolling();
            AutoStartService::_startServer(container);
            return;
        }
        if (attempts >= AutoStartService::maxAttempts) {
            if (autoStart) {
                logLine("    -> ATTENTION: Auto-demarrage active mais serveur ne demarre pas!");
                logLine("    -> Verifier les logs du serveur");
            } else {
                logLine("    -> Auto-demarrage desactive, pas de demarrage");
            }
            logLine(rule);
            logLine("");
            stopPolling();
        }
    } catch (const std::exception &error) {
        // An exception uses up an attempt but does not end the run: before the last attempt the
        // timer keeps going and the next tick looks again.
        logLine(QStringLiteral("    -> Erreur: ") + QString::fromUtf8(error.what()));
        if (attempts >= AutoStartService::maxAttempts) {
            logLine(rule);
            logLine("");
            stopPolling();
        }
    }
}

} // namespace

// The old timer is stopped before the pointer is overwritten, otherwise it would keep ticking out
// of reach. The first look comes after 500 ms, not at once, and the tenth after 5 seconds.
void AutoStartService::initialize(providers::Container &container) {
    stopPolling();
    attempts = 0;
    pollTimer = new QTimer(&container);
    pollTimer->setInterval(pollIntervalMs);
    // With the container as context object, the connection ends when the container is destroyed,
    // so the captured reference is not used after it.
    QObject::connect(pollTimer, &QTimer::timeout, &container, [&container] { poll(container); });
    pollTimer->start();
}

// Turns false as soon as the timer is stopped, even while its deletion is still pending.
bool AutoStartService::isPolling() {
    return pollTimer && pollTimer->isActive();
}

void AutoStartService::_startServer(providers::Container &container) {
    try {
        logLine("_startServer: Debut du demarrage...");
        services::ChronelServer &server = container.serverProvider().state();
        logLine(QStringLiteral("_startServer: Server instance obtenue, isRunning = ") +
                yesNo(server.isRunning()));
        // Asks the server itself, as poll() only looked at the status provider.
        if (server.isRunning()) {
            logLine("_startServer: Serveur deja en cours");
            return;
        }
        logLine("_startServer: Appel de server.start()...");
        const services::ChronelServer::StartResult started = server.start();
        // The published status is what the server reports after the call, not what the start
        // result says.
        const bool running = server.isRunning();
        logLine(QStringLiteral("_startServer: server.start() termine, isRunning = ") + yesNo(running));
        container.serverStatusProvider().setRunning(running);
        logLine("_startServer: serverStatusProvider mis a jour");
        logLine("");
        logLine(running ? "✓✓✓ SERVEUR DEMARRE AUTOMATIQUEMENT AVEC SUCCES ✓✓✓"
                        : "XXX ERREUR: server.start() termine mais isRunning = false XXX");
        // The error is dereferenced, so this relies on a result that is not ok carrying one.
        if (!started.ok()) {
            logLine(QStringLiteral("Erreur: ") + *started.error);
        }
        logLine("");
    } catch (const std::exception &error) {
        // Standard exceptions end here as log lines and do not travel back through the timer's
        // slot.
        logLine("");
        logLine("XXX ERREUR lors du demarrage automatique du serveur XXX");
        logLine(QStringLiteral("Erreur: ") + QString::fromUtf8(error.what()));
        logLine("Stack: (non disponible)");
        logLine("");
    }
}

} // namespace chronel::ui
