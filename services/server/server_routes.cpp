/*
 * Builds the server's route table and answers requests from it. A request passes in two steps:
 * checkHead judges the head so that a body can be refused before it is read, and answer then runs
 * the host and method checks again, finds the route, has the remote endpoint admit the caller
 * where the route names a right, and calls the handler. The header policy is applied last, to
 * refusals as well as to handlers' answers. build must have filled the table before requests come,
 * since an empty one leaves every path at 404.
 */
#include "services/server/server_routes.h"

#include "models/schedule/schedule_projection.h"
#include "services/hosting/file_hosting_service.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/local_time.h"
#include "services/server/route_policy.h"
#include "services/server/state_json.h"
#include "services/server/static_files.h"
#include "services/server/websocket_upgrade.h"

#include <QFile>

namespace chronel::services {

namespace {

// The closing slash matters: _control cuts exactly this text off the path, and what is left must
// be the bare command name.
constexpr auto controlPrefix = "/api/v1/";

// A page compiled into the program, so it is served whatever the working directory.
QByteArray compiledPage(const QString &resource) {
    QFile file(resource);
    // A resource that cannot be opened gives an empty array, not an error. The functions below
    // keep what they got in a static, so a page missing at its first request stays empty until the
    // program ends.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray &viewerPage() {
    // Read on the first call and kept from then on, so the returned reference stays valid between
    // requests. The other pages work the same way.
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/viewer/viewer.html"));
    return page;
}

// The backstage page: the countdown, the running order and talkback, for a Plateau session.
const QByteArray &stagePage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/viewer/stage.html"));
    return page;
}

// The operator's page: everything of the window's live page, for a Régie session.
const QByteArray &controlPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/viewer/control.html"));
    return page;
}

const QByteArray &overviewPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/viewer/overview.html"));
    return page;
}

const QByteArray &debugTimecodePage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/web_viewer/debug_timecode.html"));
    return page;
}

// The API's description, compiled in.
const QByteArray &openApiDocument() {
    static const QByteArray document = compiledPage(QStringLiteral(":/chronel/api/openapi.json"));
    return document;
}

// Where a pairing link leads: the code from the link, the device's name, sent to /api/v1/pair.
const QByteArray &pairingPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/web_viewer/pair.html"));
    return page;
}

const QByteArray &debugSyncPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/web_viewer/debug_sync.html"));
    return page;
}

HttpReply jsonReply(int status, const QByteArray &body) {
    return {.status = status, .contentType = "application/json", .body = body};
}

// Methods no route of this server takes, though the server knows them.
bool isRefusedEverywhere(const QByteArray &method) {
    return method == "PUT" || method == "DELETE" || method == "TRACE" || method == "PATCH" ||
           method == "CONNECT";
}

// Any other method (PROPFIND, a made-up one) is one the server does not implement: 501 on every
// path, decided from the head before a body is read.
std::optional<HttpReply> notImplemented(const QByteArray &method) {
    static const QList<QByteArray> known = {"GET", "HEAD", "POST", "OPTIONS"};
    // Methods on either list go on to the routes, where a mismatch ends as 404 or 405. The
    // comparison is case-sensitive, so "get" counts as unknown and gets 501.
    if (known.contains(method) || isRefusedEverywhere(method)) {
        return std::nullopt;
    }
    HttpReply reply = HttpReply::text(501, "Not Implemented");
    applyHeaderPolicy(nullptr, reply);
    return reply;
}

RouteAnswer webSocket(const RouteRequest &request) {
    // The handshake is checked before the upgrade callback, so a plain GET on this path learns
    // what it has to send (426) even where no connection could be handed over.
    if (!isWebSocketHandshake(request.http)) {
        HttpReply reply = HttpReply::text(426, "Upgrade Required");
        reply.setHeader("Upgrade", "websocket");
        reply.setHeader("Sec-WebSocket-Version", "13");
        return reply;
    }
    if (!request.upgrade) {
        HttpReply reply = HttpReply::text(503, "Service Unavailable");
        reply.closesConnection = true;
        return reply;
    }
    // An empty result means that the connection now belongs to the WebSocket side and no HTTP
    // reply may be written to it.
    return request.upgrade();
}

// Takes the function rather than the bytes, so a page is loaded when it is first asked for and not
// while the routes are built.
HttpReply page(const QByteArray &(*compiled)()) {
    return HttpReply::html(compiled());
}

// Notes are the operator's: a page of another origin reads the state without them.
Notes notesFor(const HttpRequest &request) {
    return isFromOtherOrigin(request) ? Notes::blank : Notes::shown;
}

} // namespace

ServerRoutes::ServerRoutes(const StateSource &source, const models::Clock &clock,
                           RemoteControlEndpoint &remote, const ServerLimits &limits)
    : _source(source), _clock(clock), _remote(remote), _limits(limits), _hosts(clock),
      _api(source, clock, remote, _limits), _pairing(remote), _displays(clock), _talkback(remote) {}

// The routes in the order they are tried. The viewer's answer with the open cross-origin headers;
// the remote commands answer without them.
void ServerRoutes::build(const QString &hostedImagesRoot) {
    _hostedImagesRoot = hostedImagesRoot;
    // Clearing first lets build run again with another image root without doubling the routes.
    // Route pointers taken before this call are invalid afterwards.
    _routes.clear();
    // Being static, the mount can be used in the handler below without a capture, and it is still
    // there when the handler runs long after build has returned.
    static const QString hostedMount = QString::fromLatin1(FileHostingService::urlPrefix);
    if (!_hostedImagesRoot.isEmpty()) {
        _routes.add({.path = hostedMount, .prefix = true, .handler = [this](const RouteRequest &request) {
                         return serveStaticFile(_hostedImagesRoot, hostedMount, request.http.url,
                                                request.http.method, FileHostingService::maxFileBytes);
                     }});
    }
    const QList<QByteArray> read = {"GET", "HEAD"};
    const auto fixed = [&](const char *path, Route::Handler handler) {
        // What is not set here keeps Route's defaults: no right, no body and the open cross-origin
        // headers. A route that needs any of these otherwise has to be added in full, as the pages
        // below are.
        _routes.add({.path = QString::fromLatin1(path), .methods = read, .handler = std::move(handler)});
    };
    fixed("/", [](const RouteRequest &) { return HttpReply::redirect("/viewer"); });
    fixed("/api/status", [this](const RouteRequest &request) { return _status(request.http); });
    fixed("/ws", webSocket);
    fixed("/viewer", [](const RouteRequest &) { return page(viewerPage); });
    fixed("/overview", [](const RouteRequest &) { return page(overviewPage); });
    fixed("/debug-timecode", [](const RouteRequest &) { return page(debugTimecodePage); });
    fixed("/debug-sync", [](const RouteRequest &) { return page(debugSyncPage); });
    fixed("/api/v1/state", [this](const RouteRequest &request) { return _stateWithSchedule(request.http); });
    fixed("/api/v1/openapi.json", [](const RouteRequest &) {
        return HttpReply{.status = 200, .contentType = "application/json", .body = openApiDocument()};
    });
    // This page and the two after it name no right, so a browser can load them before it has a
    // session; the private policy only changes the headers.
    _routes.add({.path = QStringLiteral("/pair"),
                 .methods = read,
                 .headers = HeaderPolicy::privateAnswer,
                 .handler = [](const RouteRequest &) { return page(pairingPage); }});
    _routes.add({.path = QStringLiteral("/control"),
                 .methods = read,
                 .headers = HeaderPolicy::privateAnswer,
                 .handler = [](const RouteRequest &) { return page(controlPage); }});
    _routes.add({.path = QStringLiteral("/stage"),
                 .methods = read,
                 .headers = HeaderPolicy::privateAnswer,
                 .handler = [](const RouteRequest &) { return page(stagePage); }});
    // The command prefix added last stands aside for any path that has a route of its own.
    // "/api/v1/state" is therefore not read as a command named "state", whatever the method, and a
    // new fixed path under the prefix hides a command of the same name.
    _api.addRoutes(_routes);
    _pairing.addRoutes(_routes);
    _displays.addRoutes(_routes);
    _broker.addRoutes(_routes);
    _talkback.addRoutes(_routes);
    // Each command's row names the right it needs (models/commands/command_table.h).
    _routes.add({.path = QString::fromLatin1(controlPrefix),
                 .prefix = true,
                 .methods = {"POST"},
                 .refusesOtherMethods = true,
                 .takesBody = true,
                 .maxBodyBytes = _limits.maxCommandBodyBytes,
                 .headers = HeaderPolicy::privateAnswer,
                 .handler = [this](const RouteRequest &request) { return _control(request); }});
}

// What no route sees: a request for another name, or a method the server does not know.
std::optional<HttpReply> ServerRoutes::_refusedBeforeRouting(const HttpRequest &request) {
    // The host is judged first, so a request for a foreign name gets that refusal whatever its
    // method.
    if (!_hosts.accepts(request)) {
        HttpReply reply = HostPolicy::refusal();
        applyHeaderPolicy(nullptr, reply);
        return reply;
    }
    return notImplemented(request.method);
}

RouteAnswer ServerRoutes::answer(const RouteRequest &request) {
    const HttpRequest &http = request.http;
    if (std::optional<HttpReply> refused = _refusedBeforeRouting(http)) {
        return refused;
    }
    if (http.method == "OPTIONS") {
        const bool wholeServer = http.target == "*";
        // "*" stands for the server as a whole and has no path to look up, so the route stays null
        // and the preflight offers every method in the table.
        const Route *route = wholeServer ? nullptr : _routes.findPath(http.url.path());
        HttpReply reply = preflightReply(route, _routes.methods(), wholeServer);
        // A path may have a route per method: the preflight names them all.
        if (route != nullptr && route->headers == HeaderPolicy::privateAnswer) {
            // preflightReply has named the methods of the first matching route alone; this
            // replaces its Allow header with those of all routes of the path.
            reply.setHeader("Allow", methodList(_routes.methodsOf(http.url.path())));
        }
        return reply;
    }
    const Route *answering = nullptr;
    RouteAnswer answer = _route(request, answering);
    // No answer means the connection went to a WebSocket, which leaves no reply to put headers on.
    if (answer) {
        applyHeaderPolicy(answering, *answer);
    }
    return answer;
}

// The answer before the policy's headers, and the route whose policy they follow (null: none).
RouteAnswer ServerRoutes::_route(const RouteRequest &request, const Route *&answering) {
    const QString path = request.http.url.path();
    // Set before any check, so that a refusal further down also gets this route's headers from
    // answer.
    answering = _routes.find(path, request.http.method);
    if (answering != nullptr) {
        if (answering->right) {
            RemoteCaller caller;
            if (const RemoteControlEndpoint::Result refused = _remote.admitHttp(
                    SenderRateLimiter::senderKey(request.peer), request.http, *answering->right, &caller)) {
                return RemoteControlEndpoint::refusalReply(*refused);
            }
            // The incoming request is const, so a copy carries the session that admitHttp found to
            // the handler. With the token the session id stays empty.
            const RouteRequest admitted{.http = request.http,
                                        .peer = request.peer,
                                        .upgrade = request.upgrade,
                                        .sessionId = caller.sessionId};
            return answering->handler(admitted);
        }
        return answering->handler(request);
    }
    const Route *other = _routes.findPath(path);
    if (other == nullptr) {
        return HttpReply::text(404, "Route not found");
    }
    // The path exists but not for this method, so the 405 takes the header policy of the path's
    // first route.
    answering = other;
    const QList<QByteArray> methods = _routes.methodsOf(path);
    HttpReply reply = other->refusesOtherMethods
                          ? jsonReply(405, RemoteControlEndpoint::errorBody("method not allowed; use " +
                                                                            methods.join(", ").toStdString()))
                          : HttpReply::text(405, "Method Not Allowed");
    // The header adds OPTIONS and the error text does not: "use GET, HEAD" goes with "Allow: GET,
    // HEAD, OPTIONS".
    reply.setHeader("Allow", methodList(methods));
    return reply;
}

std::optional<HttpReply> ServerRoutes::checkHead(const HttpRequest &request, const QHostAddress &peer) {
    if (std::optional<HttpReply> refused = _refusedBeforeRouting(request)) {
        return refused;
    }
    const Route *route = _routes.find(request.url.path(), request.method);
    if (route == nullptr || !route->takesBody) {
        // No objection from the head. An unknown path or a wrong method also passes here and gets
        // its 404 or 405 from answer.
        return std::nullopt;
    }
    std::optional<HttpReply> refused;
    if (request.hasTransferEncoding) {
        // This test comes before the size test because a chunked body announces no length to hold
        // against the cap.
        refused = jsonReply(
            411, RemoteControlEndpoint::errorBody("body: send it with a Content-Length, not chunked"));
    } else if (request.contentLength > route->maxBodyBytes) {
        // The cap itself is still allowed: with a cap of 4096, a body of 4096 bytes passes and one
        // of 4097 is refused.
        refused = jsonReply(413, RemoteControlEndpoint::errorBody(
                                     "body: larger than " + std::to_string(route->maxBodyBytes) + " bytes"));
    } else if (route->right && request.contentLength > _limits.maxCommandBodyBytes) {
        // An upload is held in memory until it is whole: a stranger's is refused unread.
        if (const RemoteControlEndpoint::Result denied =
                _remote.admitHead(SenderRateLimiter::senderKey(peer), request, *route->right)) {
            // Smaller bodies skip this check and meet the right in _route once they are read. With
            // the default command limit of 4096, an edit of 20000 bytes is checked here and again
            // there, so both places must ask for the same right.
            refused = RemoteControlEndpoint::refusalReply(*denied);
        }
    }
    if (refused) {
        // A refusal from here does not pass through answer, so the policy's headers have to be set
        // on the spot.
        applyHeaderPolicy(route, *refused);
    }
    return refused;
}

qint64 ServerRoutes::maxBodyBytes(const HttpRequest &request) const {
    const Route *route = _routes.find(request.url.path(), request.method);
    // The same lookup as in checkHead, so the two agree on the cap. 0 stands both for a route
    // without a body and for no route at all.
    return route != nullptr && route->takesBody ? route->maxBodyBytes : 0;
}

HttpReply ServerRoutes::_status(const HttpRequest &request) const {
    return jsonReply(
        200, QByteArray::fromStdString(encodeState(currentStateOf(_source, _clock), notesFor(request))));
}

HttpReply ServerRoutes::_stateWithSchedule(const HttpRequest &request) const {
    // One snapshot serves both the state and the schedule, so the figures belong to the same
    // moment as the timers beside them.
    const models::RoomState state = currentStateOf(_source, _clock);
    const std::int64_t utcOffsetMs = localUtcOffsetMs(state.utcNow);
    std::string text = encodeState(state, notesFor(request));
    // This relies on encodeState ending in the brace itself, with no trailing space, and on the
    // object having at least one member, or the comma would be wrong: {"a":1} becomes
    // {"a":1,"schedule":...}.
    text.pop_back(); // the closing brace: the figures are one more member
    text += R"(,"schedule":)";
    text += models::dumpCompact(models::scheduleFiguresJson(state, state.utcNow, utcOffsetMs));
    text += '}';
    return jsonReply(200, QByteArray::fromStdString(text));
}

HttpReply ServerRoutes::_control(const RouteRequest &request) {
    // The prefix is 8 characters long, so "/api/v1/start" gives "start". Further slashes stay in
    // the name, and the bare prefix gives an empty one; runHttp has to judge both.
    const std::string name = request.http.url.path().mid(QLatin1String(controlPrefix).size()).toStdString();
    const RemoteControlEndpoint::Result refused =
        _remote.runHttp(SenderRateLimiter::senderKey(request.peer), request.http, name);
    // The route names no right, so runHttp does the authentication itself. After a command was
    // applied the state is read afresh, and the client sees its effect without a second request.
    return refused ? RemoteControlEndpoint::refusalReply(*refused) : _status(request.http);
}

} // namespace chronel::services
