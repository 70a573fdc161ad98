/*
 * Every getter reads the switches, the port, the token and the receiver's state from the
 * container's providers when called; this object keeps only whether the token is shown and the
 * interface addresses found at construction. Setters write to the providers and announce nothing
 * themselves: the providers' change signals come back to one announcer, which holds the list of
 * property names. The example lines are built from one table for both HTTP and OSC, with the real
 * or the masked token. Refusals have a signal of their own, outside the announcer.
 */
#include "ui/configuration/remote/remote_control_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/remote_refusal_log.h"
#include "providers/server_provider.h"
#include "services/network/network_interface_service.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QDateTime>

namespace chronel::ui {

namespace {

// A fixed text, so the masked display says nothing about the length of the real token.
const QString hiddenToken = QStringLiteral("••••••••••••••••");

// One command in both notations: _examples reads body for the curl line and oscArguments for the
// OSC line. A null body drops both the content type header and the -d option.
struct Example {
    const char *command;
    const char *body; // JSON body, or null
    // Starts with its own space, because it is appended straight after the token; an empty text
    // then leaves no trailing space.
    const char *oscArguments;
};

// A show, step by step: what the examples show, in this order.
constexpr Example examples[] = {
    {"start", nullptr, ""},
    {"next", nullptr, ""},
    {"addtime", R"({"ms": 60000})", " 60000"},
    {"message", R"({"text": "Plus que 5 minutes", "color": "orange"})", R"( "Plus que 5 minutes" orange)"},
    {"blackout", R"({"value": true})", " 1"},
    {"select", R"({"index": 2})", " 2"},
};

} // namespace

RemoteControlViewModel::RemoteControlViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    providers::RemoteControlSettings &settings = _container.remoteControlSettingsProvider();
    // One handler serves many sources because a single change reaches several properties: a new
    // OSC port shows in oscPort, oscStatus and oscTargets.
    const auto announce = [this] { _announcer.announce(); };
    connect(&settings, &providers::RemoteControlSettings::httpEnabledChanged, this, announce);
    connect(&settings, &providers::RemoteControlSettings::oscEnabledChanged, this, announce);
    connect(&settings, &providers::RemoteControlSettings::oscPortChanged, this, announce);
    connect(&_container.oscControlProvider().receiver(), &services::OscReceiver::statusChanged, this,
            announce);
    // refusals is not among the announcer's names, so the log's signal is passed on directly.
    connect(&_container.remoteRefusalLogProvider(), &providers::RemoteRefusalLog::changed, this,
            &RemoteControlViewModel::refusalsChanged);
    connect(&_container.remoteTokenProvider(), &services::RemoteTokenStore::tokenChanged, this, announce);
    connect(&_container.serverProvider(), &providers::ServerNotifier::runningChanged, this, announce);
    // The selected network interface lives in the application settings and ends up in the address
    // of the HTTP examples.
    connect(&_container.appSettingsProvider(), &providers::AppSettingsNotifier::stateChanged, this, announce);
    // Addresses are collected here and not again: an interface that comes up later is missing from
    // oscTargets until a new view model is built.
    for (const services::NetworkInterfaceInfo &entry :
         services::NetworkInterfaceService().getAvailableInterfaces()) {
        _interfaceAddresses << entry.address;
    }
    // Comes last, once the addresses that oscTargets may list are in place.
    _announcer.announce();
}

bool RemoteControlViewModel::httpEnabled() const {
    return _container.remoteControlSettingsProvider().httpEnabled();
}

bool RemoteControlViewModel::oscEnabled() const {
    return _container.remoteControlSettingsProvider().oscEnabled();
}

QString RemoteControlViewModel::oscPort() const {
    return QString::number(_container.remoteControlSettingsProvider().oscPort());
}

// The switch is tested first, so an error text left in the receiver is not shown while OSC is off.
QString RemoteControlViewModel::oscStatus() const {
    const services::OscReceiver &receiver = _container.oscControlProvider().receiver();
    if (!oscEnabled()) {
        return QStringLiteral("OSC désactivé");
    }
    if (receiver.isListening()) {
        return QStringLiteral("En écoute sur le port UDP %1").arg(receiver.localPort());
    }
    // Enabled but not listening: the receiver's own error text wins, and the neutral text stands
    // in when there is none.
    return receiver.errorText().isEmpty() ? QStringLiteral("OSC inactif") : receiver.errorText();
}

// Follows the same order of tests as oscStatus, so text and colour agree; red covers both the
// error text and "OSC inactif".
QColor RemoteControlViewModel::oscStatusColor() const {
    if (!oscEnabled()) {
        return palette::lightGrey;
    }
    return _container.oscControlProvider().receiver().isListening() ? palette::green : palette::red;
}

QString RemoteControlViewModel::tokenText() const {
    return _token(_tokenShown);
}

// Both the token field and the examples get their token here, so masking is decided in one place.
QString RemoteControlViewModel::_token(bool real) const {
    return real ? _container.remoteTokenProvider().token() : hiddenToken;
}

// Gives one obstacle at a time, the HTTP switch before the viewer server: with both off, the
// operator first reads about the switch.
QString RemoteControlViewModel::httpHint() const {
    if (!httpEnabled()) {
        return QStringLiteral("Activez la commande HTTP pour utiliser ces exemples.");
    }
    if (!_container.serverProvider().isRunning()) {
        return QStringLiteral("Démarrez le serveur viewer pour utiliser ces exemples.");
    }
    return {};
}

QString RemoteControlViewModel::_httpBase() const {
    const services::ChronelServer &server = _container.serverProvider().state();
    const auto &chosen = _container.appSettingsProvider().state().selectedNetworkInterface;
    const QString address = chosen ? QString::fromStdString(*chosen) : server.getLocalIpAddress();
    return QStringLiteral("http://%1:%2/api/v1/").arg(address).arg(server.port());
}

QStringList RemoteControlViewModel::oscTargets() const {
    const quint16 port = quint16(_container.remoteControlSettingsProvider().oscPort());
    const QString chosen = _container.oscControlProvider().interfaceAddress();
    QStringList addresses;
    if (!chosen.isEmpty()) {
        addresses << chosen;
    } else {
        addresses << _interfaceAddresses;
    }
    // The receiver also listens on the loopback, for a controller on this machine.
    addresses << QStringLiteral("127.0.0.1");
    QStringList targets;
    for (const QString &address : addresses) {
        targets << address + QLatin1Char(':') + QString::number(port);
    }
    return targets;
}

QStringList RemoteControlViewModel::_examples(bool realToken, bool http) const {
    // The property getters pass false, so they follow the show/hide state; the copy methods pass
    // true and get the real token even while it is masked.
    const QString token = _token(realToken || _tokenShown);
    QStringList lines;
    for (const Example &example : examples) {
        if (http) {
            QString line = QStringLiteral(R"(curl -X POST -H "Authorization: Bearer %1" )").arg(token);
            if (example.body) {
                // The single quotes let a POSIX shell pass the JSON's double quotes through
                // unchanged.
                line += QStringLiteral(R"(-H "Content-Type: application/json" -d '%1' )")
                            .arg(QString::fromUtf8(example.body));
            }
            lines << line + _httpBase() + QString::fromUtf8(example.command);
        } else {
            // The three texts go in through one arg call, which replaces in a single pass: a
            // percent sign inside one of them is not taken for a place marker.
            lines << QStringLiteral("/chronel/%1 %2%3")
                         .arg(QString::fromUtf8(example.command), token,
                              QString::fromUtf8(example.oscArguments));
        }
    }
    return lines;
}

// Nothing is announced here; the settings' httpEnabledChanged does it through the constructor's
// connection.
void RemoteControlViewModel::setHttpEnabled(bool value) {
    _container.remoteControlSettingsProvider().setHttpEnabled(value);
}

void RemoteControlViewModel::setOscEnabled(bool value) {
    _container.remoteControlSettingsProvider().setOscEnabled(value);
}

// Spaces around the number are accepted. Empty text and letters fail the conversion, while "0" and
// "65536" convert but fall outside the range.
QString RemoteControlViewModel::portError(const QString &text) const {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        return QStringLiteral("Port entre 1 et 65535");
    }
    return {};
}

bool RemoteControlViewModel::applyOscPort(const QString &text) {
    if (!portError(text).isEmpty()) {
        emit oscPortChanged(); // the field goes back to the port in force, which did not move
        return false;
    }
    // Must trim as portError does; after that check the conversion cannot fail.
    const int port = text.trimmed().toInt();
    // Entering the port already in force counts as success but writes nothing.
    if (port != _container.remoteControlSettingsProvider().oscPort()) {
        _container.remoteControlSettingsProvider().setOscPort(port);
    }
    return true;
}

void RemoteControlViewModel::toggleTokenShown() {
    _tokenShown = !_tokenShown;
    // tokenShown, tokenText and both example lists depend on this flag, and no provider signals
    // it, so it is announced here.
    _announcer.announce();
}

void RemoteControlViewModel::copyToken() {
    _copy(_token(true), QStringLiteral("Jeton copié"));
}

// The list is rebuilt with the real token, but in the same table order as httpExamples, so the
// index of a displayed line fits. An index outside the list copies nothing.
void RemoteControlViewModel::copyHttpExample(int index) {
    const QStringList lines = _examples(true, true);
    if (index >= 0 && index < lines.size()) {
        _copy(lines.at(index), QStringLiteral("Commande copiée"));
    }
}

void RemoteControlViewModel::copyOscExample(int index) {
    const QStringList lines = _examples(true, false);
    if (index >= 0 && index < lines.size()) {
        _copy(lines.at(index), QStringLiteral("Adresse OSC copiée"));
    }
}

// The displayed token and examples follow through tokenChanged, connected in the constructor; only
// the message is sent from here.
void RemoteControlViewModel::regenerateToken() {
    _container.remoteTokenProvider().regenerate();
    emit message(QStringLiteral("Nouveau jeton créé, l'ancien ne fonctionne plus"), QStringLiteral("warning"),
                 4000);
}

// The success message sits inside the test, so it is not shown when there is no clipboard to write
// to.
void RemoteControlViewModel::_copy(const QString &text, const QString &done) {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
        emit message(done, QStringLiteral("success"), 2000);
    }
}

// Keeps the order of the log's entries and turns each stored UTC instant into local time.
QStringList RemoteControlViewModel::refusals() const {
    QStringList lines;
    for (const providers::RemoteRefusalLog::Entry &entry : _container.remoteRefusalLogProvider().entries()) {
        const QString time =
            QDateTime::fromMSecsSinceEpoch(entry.atMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        lines << QStringList{time, entry.transport, entry.sender, entry.reason}.join(QStringLiteral(" · "));
    }
    return lines;
}

} // namespace chronel::ui
