#include "main/headless_runner.h"

#include "models/clock.h"
#include "providers/broker_link_provider.h"
#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/console/console_printer.h"
#include "services/log.h"
#include "services/platform/termination_signals.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>

#include <memory>
#include <unistd.h>

namespace chronel::launch {

namespace {

// On the launch that made the token, where it is kept. The token itself goes to a person at a
// terminal only, never into the log a service manager keeps.
void announceToken(const services::RemoteTokenStore &tokens, bool remoteHttp) {
    logLine(lcRemote(),
            QStringLiteral("🎛️ Télécommande HTTP/WebSocket: %1")
                .arg(remoteHttp ? QStringLiteral("activée") : QStringLiteral("désactivée (--remote-http)")));
    if (!tokens.isNew()) {
        return;
    }
    logLine(lcRemote(), QStringLiteral("🔑 Télécommande: jeton créé, lisible par ce seul utilisateur dans %1")
                            .arg(tokens.path()));
    if (::isatty(STDOUT_FILENO) == 1) {
        const QByteArray line = "Jeton de la télécommande : " + tokens.token().toLatin1() + "\n";
        (void)!::write(STDOUT_FILENO, line.constData(), static_cast<std::size_t>(line.size()));
    }
}

} // namespace

int runHeadless(QCoreApplication &app, const LaunchOptions &options) {
    services::ConsolePrinter consolePrinter(std::make_unique<services::StandardOutput>());
    consolePrinter.install();
    services::TerminationSignals termination;
    QObject::connect(&termination, &services::TerminationSignals::terminationRequested, &app,
                     [](const QString &name) {
                         logLine(lcServer(), QStringLiteral("Chronel: %1 reçu, arrêt").arg(name));
                         QCoreApplication::quit();
                     });

    static const models::SystemClock clock;
    providers::Container container(clock);
    providers::Container::setInstance(&container);
    applyLaunchOptions(container, options);
    // The show, its settings and the timecode listeners come up with the engine; OSC control listens
    // when it is on.
    const providers::RoomStateNotifier &engine = container.roomStateProvider();
    container.oscControlProvider();
    // The room goes on its broker when one is set.
    container.brokerLinkProvider();
    container.automationRunnerProvider();
    // The displays' names and roles, kept from the window or given by their addresses, hold here too.
    container.displayListProvider();

    providers::ServerNotifier &servers = container.serverProvider();
    const services::ChronelServer::StartResult started = servers.start();
    const services::ChronelServer &server = servers.state();
    int status = 1;
    if (started.ok()) {
        logLine(lcServer(), QStringLiteral("Chronel: sans fenêtre, %1 timer(s), écrans sur %2 (port %3)")
                                .arg(engine.state()->timers->size())
                                .arg(server.viewerUrl())
                                .arg(server.port()));
        announceToken(container.remoteTokenProvider(),
                      container.remoteControlSettingsProvider().httpEnabled());
        status = QCoreApplication::exec();
        servers.stop();
        logLine(lcServer(), "Chronel: arrêté proprement");
    } else {
        logLine(lcServer(),
                QStringLiteral("Chronel: ❌ le serveur des écrans n'a pas démarré: %1").arg(*started.error));
    }
    providers::Container::setInstance(nullptr);
    return status;
}

} // namespace chronel::launch
