#include "providers/timecode_provider.h"

#include "models/app_settings.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/log.h"
#include "services/timecode/timecode_ingestor.h"

#include <exception>
#include <string>

namespace chronel::providers {

namespace {
std::string boolText(bool value) {
    return value ? "true" : "false";
}
} // namespace

std::vector<QMetaObject::Connection> listenToTimecode(Container &container, RoomStateNotifier &engine) {
    logLine(lcTimecode(), "RoomStateProvider: Initialisation de l'écoute du timecode...");
    std::vector<QMetaObject::Connection> subscriptions;
    // C++ exceptions carry no stack trace: the step that failed stands in for it.
    const char *step = "lecture de timeCodeIngestorProvider";
    try {
        services::TimeCodeIngestor &ingestor = container.timeCodeIngestorProvider();
        logLine(lcTimecode(), "RoomStateProvider: timeCodeIngestorProvider obtenu, isListening=" +
                                  boolText(ingestor.isListening()));

        step = "abonnement au stream";
        subscriptions.push_back(QObject::connect(
            &ingestor, &services::TimeCodeIngestor::timeCodeStream, &engine,
            [&engine](const models::TimeCodeSignal &signal) {
                if (models::startsNewSource(engine.state()->timecode, signal)) {
                    logLine(lcTimecode(), "RoomStateProvider: ✅ Timecode reçu depuis stream: " + signal.tc);
                }
                engine.updateTimecode(signal);
            }));
        subscriptions.push_back(QObject::connect(&ingestor, &services::TimeCodeIngestor::signalLost, &engine,
                                                 [&engine] { engine.clearTimecode(); }));
        logLine(lcTimecode(), "RoomStateProvider: Abonnement au stream créé avec succès");

        step = "lecture des paramètres";
        const models::AppSettings settings = container.appSettingsProvider().state();
        if (ingestor.isListening() || !settings.timecodeListening) {
            logLine(lcTimecode(),
                    "RoomStateProvider: ℹ️ Écoute non démarrée automatiquement (timecodeListening=" +
                        boolText(settings.timecodeListening) + ")");
            return subscriptions;
        }

        step = "démarrage automatique";
        logLine(lcTimecode(), "RoomStateProvider: 🚀 Démarrage automatique de l'écoute du timecode...");
        ingestor.configureProtocols(
            true, QString::fromStdString(settings.timecodeNetworkInterface.value_or("any")), false, false);
        ingestor.startListening();
        logLine(lcTimecode(),
                "RoomStateProvider: ✅ Écoute démarrée, isListening=" + boolText(ingestor.isListening()));
    } catch (const std::exception &error) {
        logLine(lcTimecode(),
                std::string("RoomStateProvider: ❌ ERREUR lors de l'écoute du timecode: ") + error.what());
        logLine(lcTimecode(), std::string("Stack: RoomStateNotifier::_listenToTimecode, étape: ") + step);
    }
    return subscriptions;
}

} // namespace chronel::providers
