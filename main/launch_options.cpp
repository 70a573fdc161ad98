#include "main/launch_options.h"

#include "models/broker/broker_address.h"
#include "models/broker/room_topics.h"
#include "providers/app_settings_provider.h"
#include "providers/broker_settings.h"
#include "providers/container.h"
#include "providers/remote_control_settings.h"
#include "providers/server_provider.h"
#include "services/log.h"

#include <QCommandLineParser>

#include <string_view>

namespace chronel::launch {

namespace {

const QString headlessName = QStringLiteral("headless");
const QString portName = QStringLiteral("port");
const QString allowedHostsName = QStringLiteral("allowed-hosts");
const QString remoteHttpName = QStringLiteral("remote-http");
const QString remoteOscName = QStringLiteral("remote-osc");
const QString verboseName = QStringLiteral("verbose");
const QString brokerName = QStringLiteral("broker");
const QString roomName = QStringLiteral("room");

} // namespace

LaunchRequest parseLaunch(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Chronel : minuteurs de scène pour les événements en direct. Les écrans sont des "
                       "navigateurs qui ouvrent http://<cette machine>:<port>/viewer."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Affiche cette aide."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Affiche la version."));
    const QCommandLineOption headless(
        headlessName, QStringLiteral("Sans fenêtre : le moteur, le serveur des écrans, le timecode et la "
                                     "télécommande, pour une machine sans écran. Journal sur la sortie "
                                     "standard ; s'arrête proprement sur SIGTERM ou SIGINT."));
    const QCommandLineOption port(portName,
                                  QStringLiteral("Port du serveur des écrans (par défaut : le dernier port "
                                                 "utilisé, sinon 8080 ; le suivant s'il est pris)."),
                                  QStringLiteral("port"));
    const QCommandLineOption allowedHosts(
        allowedHostsName,
        QStringLiteral("Noms sous lesquels les écrans joignent aussi cette machine (par exemple le nom DNS "
                       "de la salle), séparés par des virgules ; le serveur répond 421 à tout autre nom "
                       "que les siens (adresses, localhost, nom de la machine). « * » accepte tous les "
                       "noms, une valeur vide n'en garde aucun (réglage conservé)."),
        QStringLiteral("noms"));
    const QCommandLineOption remoteHttp(
        remoteHttpName, QStringLiteral("Active la télécommande HTTP et WebSocket (réglage conservé)."));
    const QCommandLineOption remoteOsc(remoteOscName,
                                       QStringLiteral("Active la télécommande OSC (réglage conservé)."));
    const QCommandLineOption verbose(
        verboseName, QStringLiteral("Journal détaillé : chaque paquet reçu, chaque requête (équivaut à "
                                    "QT_LOGGING_RULES=\"chronel.*.debug=true\")."));
    const QCommandLineOption broker(
        brokerName,
        QStringLiteral("Publie la salle sur le broker MQTT d'un réseau d'événements (mqtt://hôte:port ou "
                       "mqtts://hôte:port ; une valeur vide coupe le lien ; réglage conservé)."),
        QStringLiteral("url"));
    const QCommandLineOption room(roomName,
                                  QStringLiteral("Nom de la salle sur le broker : a-z, 0-9 et « - », unique "
                                                 "par broker (réglage conservé)."),
                                  QStringLiteral("nom"));
    parser.addOptions(
        {help, version, headless, port, allowedHosts, remoteHttp, remoteOsc, verbose, broker, room});

    LaunchRequest request;
    if (!parser.parse(arguments)) {
        request.action = LaunchRequest::Action::error;
        request.text = parser.errorText();
        return request;
    }
    if (!parser.positionalArguments().isEmpty()) {
        request.action = LaunchRequest::Action::error;
        request.text = QStringLiteral("Argument inattendu : %1").arg(parser.positionalArguments().first());
        return request;
    }
    if (parser.isSet(help)) {
        request.action = LaunchRequest::Action::help;
        request.text = parser.helpText();
        return request;
    }
    if (parser.isSet(version)) {
        request.action = LaunchRequest::Action::version;
        request.text = QStringLiteral("Chronel %1\n").arg(QStringLiteral(CHRONEL_VERSION));
        return request;
    }
    request.options.headless = parser.isSet(headless);
    request.options.remoteHttp = parser.isSet(remoteHttp);
    request.options.remoteOsc = parser.isSet(remoteOsc);
    request.options.verbose = parser.isSet(verbose);
    if (parser.isSet(allowedHosts)) {
        request.options.allowedHosts = parser.value(allowedHosts).trimmed();
    }
    if (parser.isSet(broker)) {
        request.options.broker = parser.value(broker).trimmed();
    }
    if (parser.isSet(room)) {
        request.options.room = parser.value(room).trimmed();
    }
    if (request.options.broker && !request.options.broker->isEmpty() &&
        !models::parseBrokerUrl(request.options.broker->toStdString())) {
        request.action = LaunchRequest::Action::error;
        request.text =
            QStringLiteral("--broker : mqtt://hôte:port ou mqtts://hôte:port est attendu, pas « %1 »")
                .arg(*request.options.broker);
        return request;
    }
    if (request.options.room && !models::isRoomSlug(request.options.room->toStdString())) {
        request.action = LaunchRequest::Action::error;
        request.text =
            QStringLiteral("--room : a-z, 0-9 et « - » sont attendus, pas « %1 »").arg(*request.options.room);
        return request;
    }
    if (parser.isSet(port)) {
        bool ok = false;
        const int value = parser.value(port).toInt(&ok);
        if (!ok || value < 1 || value > 65535) {
            request.action = LaunchRequest::Action::error;
            request.text = QStringLiteral("--port : un nombre de 1 à 65535 est attendu, pas « %1 »")
                               .arg(parser.value(port));
            return request;
        }
        request.options.port = value;
    }
    return request;
}

bool runsWithoutWindow(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--") {
            break;
        }
        if (argument == "--headless" || argument == "--help" || argument == "-h" || argument == "--version" ||
            argument == "-v") {
            return true;
        }
    }
    return false;
}

void applyLaunchOptions(providers::Container &container, const LaunchOptions &options) {
    if (options.port) {
        (void)container.serverProvider().createServer(*options.port);
    }
    if (options.allowedHosts) {
        container.appSettingsProvider().setAllowedHostNames(options.allowedHosts->toStdString());
    }
    if (options.remoteHttp) {
        container.remoteControlSettingsProvider().setHttpEnabled(true);
    }
    if (options.remoteOsc) {
        container.remoteControlSettingsProvider().setOscEnabled(true);
    }
    if (options.broker || options.room) {
        providers::BrokerSettings &broker = container.brokerSettingsProvider();
        providers::BrokerSettings::Values values = broker.values();
        values.url = options.broker.value_or(values.url);
        values.room = options.room.value_or(values.room);
        if (const auto problem = broker.setValues(values)) {
            logLine(lcBroker(), QStringLiteral("Broker: %1").arg(*problem));
        }
    }
}

} // namespace chronel::launch
