/*
 * Ties the viewer server to the rest of the container. Construction makes a server for the
 * remembered port, hands it its callbacks and subscribes to the engine, the session and token
 * stores and the settings. Those subscriptions look up the current server when a signal arrives,
 * so they keep working after createServer replaces it. Requests travel the other way through the
 * callbacks given in _setupServer, which must run on a server before it starts. Starting and
 * stopping also report the running state and keep the bound port.
 */
#include "providers/server_provider.h"

#include "providers/app_settings_provider.h"
#include "providers/broker_link_provider.h"
#include "providers/display_list_provider.h"
#include "providers/container.h"
#include "providers/show_command_dispatcher.h"
#include "providers/talkback_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/remote_refusal_log.h"
#include "providers/room_state_provider.h"
#include "providers/timecode_provider.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/remote_token_store.h"
#include "services/remote/session_store.h"
#include "services/log.h"

namespace chronel::providers {

// The port is read through the container argument in the initializer list, which works because
// rememberedPort is static and needs no finished object.
ServerNotifier::ServerNotifier(Container &container, QObject *parent)
    : QObject(parent), _container(container), _engine(container.roomStateProvider()),
      _server(std::make_unique<services::ChronelServer>(rememberedPort(container), container.clock())) {
    _setupServer(*_server);
    // One subscription for the life of the holder, always towards the current server.
    connect(&_engine, &RoomStateNotifier::stateChanged, this, [this](const models::RoomStatePtr &) {
        // The state sent with the signal is ignored: a running transport in it may be based on an
        // earlier instant, whereas getSynchronizedState rebases it to now. A stopped server costs
        // no such copy.
        if (_server->isRunning()) {
            _server->notifyStateChange(_engine.getSynchronizedState());
        }
    });
    connect(&container.sessionStoreProvider(), &services::SessionStore::revoked, this,
            [this](const QStringList &ids, const QList<QByteArray> &hashes) {
                _server->closeSessions(ids, hashes);
            });
    // A new token or the switch turned off: WebSocket controllers must authenticate again.
    connect(&container.remoteTokenProvider(), &services::RemoteTokenStore::tokenChanged, this,
            [this] { _server->revokeControllers(); });
    // Runs at every change of the settings, even one that leaves the names as they were.
    // _setupServer gives them once; this keeps a server already in place up to date.
    connect(&container.appSettingsProvider(), &AppSettingsNotifier::stateChanged, this,
            [this](const models::AppSettings &settings) {
                _server->setAllowedHostNames(QString::fromStdString(settings.allowedHostNames));
            });
    // Turning the switch on needs no action, since the server asks httpEnabled through its enabled
    // callback.
    connect(&container.remoteControlSettingsProvider(), &RemoteControlSettings::httpEnabledChanged, this,
            [this](bool enabled) {
                if (!enabled) {
                    _server->revokeControllers();
                }
            });
}

ServerNotifier::~ServerNotifier() = default;

int ServerNotifier::rememberedPort(Container &container) {
    return container.appSettingsProvider().state().serverPort.value_or(defaultPort);
}

// The new server is fully set up before it takes the place of the old one, which is destroyed by
// the assignment. Whether the old one ran must therefore be read first. A reference returned here
// or by state() is good until the next call.
services::ChronelServer &ServerNotifier::createServer(int port, const services::ServerLimits &limits) {
    const bool wasRunning = _server->isRunning();
    auto server = std::make_unique<services::ChronelServer>(port, _container.clock(), limits);
    _setupServer(*server);
    _server = std::move(server);
    // Sent after the swap, so a receiver that reads state() gets the new server; pointers kept
    // from an earlier signal are dangling by now.
    emit stateChanged(_server.get());
    if (wasRunning) {
        emit runningChanged(false);
    }
    return *_server;
}

// With a port, the current server is replaced even if the start then fails: the new one stays in
// place, stopped, and the remembered port is left alone.
services::ChronelServer::StartResult ServerNotifier::start(std::optional<int> port) {
    if (_server->isRunning()) {
        return {};
    }
    if (port) {
        createServer(*port);
    }
    services::ChronelServer::StartResult started = _server->start();
    // The port is read back from the server, not taken from the argument, and stored before the
    // signal, so a receiver of runningChanged already finds it in the settings.
    if (started.ok()) {
        // The displays find it again where they left it at the next launch.
        _container.appSettingsProvider().setServerPort(_server->port());
        emit runningChanged(true);
    }
    return started;
}

// Starts the server as it stands, without naming a port. A failure goes to the log alone; the
// caller learns of it through isRunning.
void ServerNotifier::startIfAutoStart() {
    if (!_container.appSettingsProvider().state().autoStartServer || _server->isRunning()) {
        return;
    }
    logLine(lcServer(), "Démarrage automatique du serveur");
    const services::ChronelServer::StartResult started = start();
    if (!started.ok()) {
        logLine(lcServer(),
                QStringLiteral("Erreur lors du démarrage automatique du serveur: ") + *started.error);
    }
}

// The early return keeps runningChanged to real transitions. The server object stays current, and
// start without a port uses it again.
void ServerNotifier::stop() {
    if (!_server->isRunning()) {
        return;
    }
    _server->stop();
    emit runningChanged(false);
}

bool ServerNotifier::isRunning() const {
    return _server->isRunning();
}

// The callbacks capture this holder or objects of the container by reference, so these must
// outlive the server.
void ServerNotifier::_setupServer(services::ChronelServer &server) {
    server.setGetCurrentState([this] { return _engine.getSynchronizedState(); });
    server.setAllowedHostNames(
        QString::fromStdString(_container.appSettingsProvider().state().allowedHostNames));
    RemoteControlSettings &settings = _container.remoteControlSettingsProvider();
    ShowCommandDispatcher &dispatcher = _container.showCommandDispatcherProvider();
    RemoteRefusalLog &refusals = _container.remoteRefusalLogProvider();
    // The list is made on first use: it follows this holder's servers, so it cannot be made here.
    server.setDisplayDirectory(
        {.list = [this] { return _container.displayListProvider().rows(); },
         .change =
             [this](std::uint64_t id, const services::DisplayChanges &changes) {
                 return _container.displayListProvider().change(id, changes);
             },
         .identify = [this](std::uint64_t id) { return _container.displayListProvider().identify(id); },
         .message =
             [this](std::uint64_t id, const std::string &text, models::MessageColor color) {
                 return _container.displayListProvider().sendMessage(id, text, color);
             }});
    // The broker link is looked up at each call, so setting up a server does not ask the container
    // for it.
    server.setBrokerControl({.status = [this] { return _container.brokerLinkProvider().statusJson(); },
                             .change =
                                 [this](const models::Json &changes) {
                                     return _container.brokerLinkProvider().change(changes);
                                 }});
    TalkbackNotifier &talkback = _container.talkbackProvider();
    // The return type of log is spelled out because the lambda would otherwise return a copy of
    // the log instead of a reference to the live one.
    server.setTalkbackDesk(
        {.post = [&talkback](const std::string &key, const std::string &sender,
                             const std::string &text) { return talkback.post(key, sender, text); },
         .log = [&talkback]() -> const models::TalkbackLog & { return talkback.state(); },
         .acknowledge = [&talkback](std::uint64_t id) { return talkback.acknowledge(id); }});
    // Every server gets pointers to the same stores, so what they hold survives a replacement by
    // createServer.
    server.setRemoteAccess(
        {.enabled = [&settings] { return settings.httpEnabled(); },
         .tokens = &_container.remoteTokenProvider(),
         .authFailures = &_container.authRateLimiterProvider(),
         .apply = [&dispatcher](
                      const models::RemoteCommand &command) { return dispatcher.dispatch(command).outcome; },
         .edit =
             [&dispatcher](const models::ShowCommand &command) {
                 // Outcome and save error stay apart: a change that was made but could not be
                 // saved keeps its outcome and carries the error beside it.
                 const CommandResult result = dispatcher.dispatch(command);
                 return services::EditReply{
                     .outcome = result.outcome,
                     .reason = result.reason,
                     .saveError = result.saveError
                                      ? std::optional<std::string>(result.saveError->toStdString())
                                      : std::nullopt};
             },
         .timecode = [this] { return _container.timeCodeProvider().status(); },
         .sessions = &_container.sessionStoreProvider(),
         .pairings = &_container.pairingCodesProvider(),
         .refused =
             [&refusals](const QString &transport, const QString &sender, int status,
                         const std::string &reason) {
                 // Status 401 with the reason "token" is recorded as "401 token".
                 refusals.record(transport, sender,
                                 QStringLiteral("%1 %2").arg(status).arg(QString::fromStdString(reason)));
             }});
}

} // namespace chronel::providers
