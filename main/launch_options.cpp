/*
 * Turns the command line into a LaunchRequest, then carries its options into the providers.
 * parseLaunch only reads and checks: it stops at the first fault and touches no provider, so a
 * refused command line changes no setting. applyLaunchOptions does the writing later, once a
 * container exists, and leaves alone whatever was not given. The timecode switches come from one
 * table, which serves to declare them, to read their values and to name the field each one
 * changes. runsWithoutWindow is a separate scan of the raw arguments, for use before Qt is
 * started.
 */
#include "main/launch_options.h"

#include "models/broker/broker_address.h"
#include "models/broker/room_topics.h"
#include "providers/app_settings_provider.h"
#include "providers/broker_settings.h"
#include "providers/container.h"
#include "providers/remote_control_settings.h"
#include "providers/server_provider.h"
#include "providers/timecode_provider.h"
#include "services/log.h"

#include <QCommandLineParser>

#include <array>
#include <string_view>
#include <variant>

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

// The timecode switches, each one field of the API's form of the settings.
struct TimeCodeSwitch {
    // Written without its leading dashes and read as Latin-1, so it has to stay plain ASCII.
    const char *name;
    // The key under which the value is checked and stored; timecodeValue also picks the value's
    // type by it.
    const char *field;
    // Shown in the help, and also what makes the parser expect a value: with an empty one the
    // switch would become a plain flag.
    const char *valueName;
    const char *description;
};

// parseLaunch pairs each row with its option by index. The size is written out: a row added
// without raising it does not compile, and a size raised without a row leaves null pointers. A
// field that is not plain text also needs its case in timecodeValue.
constexpr std::array<TimeCodeSwitch, 8> timecodeSwitches{{
    {"timecode", "listening", "on|off", "Écoute du timecode au lancement : on ou off (réglage conservé)."},
    {"timecode-interface", "interface", "adresse",
     "Interface d'écoute du timecode : une adresse IPv4 de cette machine, ou « any » pour toutes "
     "(réglage conservé)."},
    {"timecode-protocols", "protocols", "liste",
     "Protocoles de timecode écoutés, séparés par des virgules : artnet, prodjlink, rtpmidi, ltc ; "
     "une valeur vide n'en garde aucun (réglage conservé)."},
    {"timecode-priority", "priority", "liste",
     "Ordre de préférence des sources de timecode, séparées par des virgules (réglage conservé)."},
    {"timecode-audio-input", "audio_input", "id",
     "Entrée audio du LTC (son identifiant ; vide : l'entrée par défaut) (réglage conservé)."},
    {"timecode-audio-channel", "audio_channel", "canal",
     "Canal de l'entrée audio du LTC, à partir de 1 (réglage conservé)."},
    {"timecode-prodjlink-player", "prodjlink_player", "lecteur",
     "Lecteur Pro DJ Link dont la position donne le timecode, de 1 à 6 (réglage conservé)."},
    {"timecode-prodjlink-rate", "prodjlink_rate", "cadence",
     "Cadence du timecode tiré de la position du lecteur : 24, 25, 29.97 ou 30 (réglage conservé)."},
}};

// The switch's value in the API's form: a flag, a list, a number or a text.
std::optional<models::Json> timecodeValue(const TimeCodeSwitch &entry, const QString &value) {
    const std::string_view field(entry.field);
    if (field == "listening") {
        if (value != QLatin1String("on") && value != QLatin1String("off")) {
            // The one case without a value. Other bad values are passed on as they are, for
            // changedTimeCodeSettings to refuse with its own message.
            return std::nullopt;
        }
        return models::Json(value == QLatin1String("on"));
    }
    if (field == "protocols" || field == "priority") {
        models::Json list = models::Json::array();
        // "artnet, ltc" gives ["artnet","ltc"]. An empty value gives an empty list, not a list
        // holding one empty name, which is how no protocol at all is asked for.
        for (const QString &name : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            list.push_back(name.trimmed().toStdString());
        }
        return list;
    }
    if (field == "audio_channel" || field == "prodjlink_player") {
        bool ok = false;
        const int channel = value.toInt(&ok);
        // Not a number: refused below as the API refuses it.
        return ok ? models::Json(channel) : models::Json(value.toStdString());
    }
    // The remaining fields stay text, the rate included: 29.97 is passed on as "29.97" and never
    // goes through a floating-point number.
    return models::Json(value.toStdString());
}

} // namespace

// The order of the checks decides the answer. An unknown option or a stray argument is an error
// even beside --help, while --help comes before the checks on values: "--help --port abc" prints
// the help.
LaunchRequest parseLaunch(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Chronel : minuteurs de scène pour les événements en direct. Les écrans sont des "
                       "navigateurs qui ouvrent http://<cette machine>:<port>/viewer."));
    // Help and version are declared as ordinary options, so that finding them yields a request for
    // the caller to answer instead of ending the process here.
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
    // No value name, so this is a flag: it can turn the remote on, and leaving it out says nothing
    // about turning it off.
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
    // Kept beside the parser, which holds its own copies, so that the values can be looked up
    // after parsing. Entry i belongs to timecodeSwitches[i].
    std::vector<QCommandLineOption> timecodeOptions;
    for (const TimeCodeSwitch &entry : timecodeSwitches) {
        timecodeOptions.emplace_back(QString::fromLatin1(entry.name), QString::fromUtf8(entry.description),
                                     QString::fromUtf8(entry.valueName));
        parser.addOption(timecodeOptions.back());
    }

    LaunchRequest request;
    // parse() reports failure through its result; process() would print the message and exit by
    // itself.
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
    // Given but empty is not the same as absent: "--allowed-hosts=" stores an empty text, which
    // clears the names, while without the switch the optional stays unset and the kept names
    // remain.
    if (parser.isSet(allowedHosts)) {
        request.options.allowedHosts = parser.value(allowedHosts).trimmed();
    }
    if (parser.isSet(broker)) {
        request.options.broker = parser.value(broker).trimmed();
    }
    if (parser.isSet(room)) {
        request.options.room = parser.value(room).trimmed();
    }
    // An empty address skips the check because it is the way to cut the link. The room has no such
    // exception: an empty one is put to isRoomSlug like any other.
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
    for (std::size_t i = 0; i < timecodeSwitches.size(); ++i) {
        if (!parser.isSet(timecodeOptions[i])) {
            continue;
        }
        const TimeCodeSwitch &entry = timecodeSwitches[i];
        const QString value = parser.value(timecodeOptions[i]).trimmed();
        const std::optional<models::Json> read = timecodeValue(entry, value);
        // An object with this single field. When the value could not be read it holds null, and
        // the test on read below settles the matter before the result of the check counts.
        models::Json change{{entry.field, read.value_or(models::Json())}};
        // Each switch is checked alone, against default settings, since the kept ones are not at
        // hand here. How it fits with them is only seen in applyLaunchOptions.
        const auto checked = models::changedTimeCodeSettings({}, change);
        if (!read || std::holds_alternative<models::FieldFault>(checked)) {
            request.action = LaunchRequest::Action::error;
            request.text =
                QStringLiteral("--%1 : %2, pas « %3 »")
                    .arg(QString::fromLatin1(entry.name),
                         read ? QString::fromStdString(std::get<models::FieldFault>(checked).message)
                              : QStringLiteral("on ou off attendu"),
                         value);
            return request;
        }
        // Stored only once checked, so options.timecode gathers one entry for each switch given
        // and stays an empty object without them.
        request.options.timecode[entry.field] = *read;
    }
    if (parser.isSet(port)) {
        bool ok = false;
        const int value = parser.value(port).toInt(&ok);
        // toInt fails on "80a" but accepts 0 and 70000, which are numbers yet no usable port,
        // hence the range test as well.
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
        // These literals repeat the option names declared in parseLaunch and must change with
        // them. Only whole arguments match, and the scan stops at "--", after which nothing is an
        // option: "-- --headless" gives false.
        if (argument == "--headless" || argument == "--help" || argument == "-h" || argument == "--version" ||
            argument == "-v") {
            return true;
        }
    }
    return false;
}

// Must run before the server is started, as runHeadless does, so that the chosen port and host
// names are in place when it begins to listen.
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
        // Starts from the current values because both are set together: with --room alone the
        // address is kept. An empty --broker still replaces the address, since value_or falls back
        // only when the optional is unset.
        providers::BrokerSettings::Values values = broker.values();
        values.url = options.broker.value_or(values.url);
        values.room = options.room.value_or(values.room);
        // A refusal is logged and the launch goes on; it does not change the exit status.
        if (const auto problem = broker.setValues(values)) {
            logLine(lcBroker(), QStringLiteral("Broker: %1").arg(*problem));
        }
    }
    if (!options.timecode.empty()) {
        providers::TimeCodeNotifier &timecode = container.timeCodeProvider();
        // Merged over the settings in force, not over the defaults used in parseLaunch, so fields
        // without a switch keep their value.
        const auto next = models::changedTimeCodeSettings(timecode.settings(), options.timecode);
        // Checked when read: only an LTC channel the chosen input lacks is refused here, and logged.
        if (const auto *settings = std::get_if<models::TimeCodeSettings>(&next)) {
            if (const std::optional<models::FieldFault> fault = timecode.apply(*settings)) {
                logLine(lcTimecode(), QStringLiteral("Réglage timecode refusé: %1: %2")
                                          .arg(QString::fromStdString(fault->field),
                                               QString::fromStdString(fault->message)));
            }
        }
    }
}

} // namespace chronel::launch
