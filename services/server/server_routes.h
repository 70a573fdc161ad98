#pragma once

#include "models/clock.h"
#include "services/server/host_policy.h"
#include "services/server/http_reply.h"
#include "services/server/http_request.h"
#include "services/server/remote_control_endpoint.h"
#include "services/server/broker_api.h"
#include "services/server/displays_api.h"
#include "services/server/pairing_api.h"
#include "services/server/route_table.h"
#include "services/server/server_limits.h"
#include "services/server/show_api.h"
#include "services/server/state_source.h"
#include "services/server/talkback_api.h"

#include <QString>

#include <optional>

namespace chronel::services {

// What the server answers: the viewer page, the status and state documents, the diagnostic pages,
// the hosted images, the remote commands and the WebSocket handshake, each request mapped to its
// answer with no socket involved. Before any route, a request that does not name this machine
// (see HostPolicy) gets 421; then a method the server does not know gets 501. Preflights name
// exactly the methods of their route, other methods on a known path get 405 with the path's
// methods, and the headers of each route's policy go on its answers. The timers' notes go only to
// clients that are not a page of another origin. Lives on the main thread.
class ServerRoutes {
public:
    // The source, clock and endpoint are not owned and must outlive the routes.
    ServerRoutes(const StateSource &source, const models::Clock &clock, RemoteControlEndpoint &remote,
                 const ServerLimits &limits);
    ServerRoutes(const StateSource &source, const models::Clock &clock, RemoteControlEndpoint &remote,
                 qint64 maxCommandBodyBytes)
        : ServerRoutes(source, clock, remote, ServerLimits{.maxCommandBodyBytes = maxCommandBodyBytes}) {}

    // Builds the table, with the hosted images served from their directory unless it is empty.
    void build(const QString &hostedImagesRoot);
    // Where the show API keeps the pictures it is sent; not owned.
    void setHosting(FileHostingService *hosting) { _api.setHosting(hosting); }
    // The operator's list of displays, for /api/v1/displays.
    void setDisplayDirectory(DisplayDirectory directory) { _displays.setDirectory(std::move(directory)); }
    // The event network's broker, for /api/v1/broker.
    void setBrokerControl(BrokerControl control) { _broker.setControl(std::move(control)); }
    // The desk's notes from the stage, for /api/v1/talkback.
    void setTalkbackDesk(TalkbackDesk desk) { _talkback.setDesk(std::move(desk)); }
    [[nodiscard]] const RouteTable &table() const { return _routes; }

    // The names this server answers for.
    [[nodiscard]] HostPolicy &hosts() { return _hosts; }

    [[nodiscard]] RouteAnswer answer(const RouteRequest &request);
    // The answer refusing a request from its head alone (421 to another name, 501 to a method the
    // server does not know; 411, 413 on a route that takes a body; the caller's refusal before an
    // upload larger than a command), or nothing to go on reading it.
    [[nodiscard]] std::optional<HttpReply> checkHead(const HttpRequest &request,
                                                     const QHostAddress &peer = {});
    // How large the request's body may be: its route's cap, 0 for a route without a body.
    [[nodiscard]] qint64 maxBodyBytes(const HttpRequest &request) const;

private:
    [[nodiscard]] RouteAnswer _route(const RouteRequest &request, const Route *&answering);
    [[nodiscard]] std::optional<HttpReply> _refusedBeforeRouting(const HttpRequest &request);
    [[nodiscard]] HttpReply _status(const HttpRequest &request) const;
    // The state with "schedule": where the show stands against its plan, in local time.
    [[nodiscard]] HttpReply _stateWithSchedule(const HttpRequest &request) const;
    [[nodiscard]] HttpReply _control(const RouteRequest &request);

    const StateSource &_source;
    const models::Clock &_clock;
    RemoteControlEndpoint &_remote;
    ServerLimits _limits;
    QString _hostedImagesRoot;
    HostPolicy _hosts;
    ShowApi _api;
    PairingApi _pairing;
    DisplaysApi _displays;
    BrokerApi _broker;
    TalkbackApi _talkback;
    RouteTable _routes;
};

} // namespace chronel::services
