#include "models/clock.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/server_status.h"
#include "services/server/chronel_server.h"
#include "services/console/console_printer.h"
#include "services/log.h"

#include <QGuiApplication>

int main(int argc, char *argv[]) {
    // A machine without a display still runs the engine and the server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    // The log goes to the console at a bounded rate, so that a flood never stalls the event loop. It
    // outlives the container, whose teardown still logs.
    chronel::services::ConsolePrinter consolePrinter;
    consolePrinter.install();

    static const chronel::models::SystemClock clock;
    chronel::providers::Container container(clock);
    chronel::providers::Container::setInstance(&container);

    const auto &engine = container.roomStateProvider();
    const auto &settings = container.appSettingsProvider();
    auto &serverStatus = container.serverStatusProvider();
    auto &server = container.serverProvider().state();
    chronel::logLine(
        QStringLiteral("Chronel: moteur, paramètres et conteneur prêts (%1 timer(s), plateforme %2)")
            .arg(engine.state()->timers->size())
            .arg(QGuiApplication::platformName()));
    chronel::logLine(
        QStringLiteral("Chronel: démarrage automatique du serveur demandé: %1")
            .arg(settings.state().autoStartServer ? QStringLiteral("oui") : QStringLiteral("non")));
    // The automatic start, until the operator window takes it over.
    if (settings.state().autoStartServer) {
        const auto started = server.start();
        if (!started.ok()) {
            chronel::logLine(QStringLiteral("Erreur: ") + *started.error);
        }
        serverStatus.setRunning(server.isRunning());
    }
    return QGuiApplication::exec();
}
