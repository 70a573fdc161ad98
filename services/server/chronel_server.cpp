#include "services/server/chronel_server.h"

#include "models/display/display_names.h"
#include "models/display/display_view.h"
#include "models/schedule/schedule_projection.h"

#include "services/log.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/connection_listener.h"
#include "services/server/http_connection.h"
#include "services/server/http_request.h"
#include "services/server/state_json.h"
#include "services/server/static_files.h"
#include "services/server/websocket_frames.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

#include <unistd.h>

namespace chronel::services {

using models::Json;

namespace {

constexpr int maxPort = 65535;
constexpr auto webSocketPath = "/ws";
constexpr auto controlPrefix = "/api/v1/";

// A page compiled into the program, so it is served whatever the working directory.
QByteArray compiledPage(const QString &resource) {
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QByteArray &viewerPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/viewer/viewer.html"));
    return page;
}

const QByteArray &debugTimecodePage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/web_viewer/debug_timecode.html"));
    return page;
}

const QByteArray &debugSyncPage() {
    static const QByteArray page = compiledPage(QStringLiteral(":/chronel/web_viewer/debug_sync.html"));
    return page;
}

// A complete WebSocket handshake for this server: version 13 and a key of 16 bytes.
bool isWebSocketHandshake(const HttpRequest &request) {
    return request.method == "GET" && request.asksWebSocketUpgrade() &&
           request.value("sec-websocket-version").trimmed() == "13" &&
           QByteArray::fromBase64(request.value("sec-websocket-key").trimmed()).size() == 16;
}

// The cross-origin layer: every answer but a preflight gets these, replacing its own.
void addCrossOriginHeaders(HttpReply &reply) {
    reply.setHeader("Access-Control-Allow-Origin", "*");
    reply.setHeader("Access-Control-Allow-Credentials", "true");
    reply.setHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    reply.setHeader("Pragma", "no-cache");
    reply.setHeader("Expires", "0");
}

// Answers meant for the controller that asked, never for a page of another origin or a cache.
void addPrivateHeaders(HttpReply &reply) {
    reply.setHeader("Cache-Control", "no-store");
}

HttpReply jsonReply(int status, const QByteArray &body) {
    return {.status = status, .contentType = "application/json", .body = body};
}

HttpReply refusalReply(const RemoteControlEndpoint::Refusal &refusal) {
    HttpReply reply = jsonReply(refusal.status, RemoteControlEndpoint::errorBody(refusal.error));
    if (refusal.status == 401) {
        reply.setHeader("WWW-Authenticate", "Bearer");
    }
    if (refusal.retryAfterSeconds > 0) {
        reply.setHeader("Retry-After", QByteArray::number(refusal.retryAfterSeconds));
    }
    return reply;
}

// The methods a route takes; one that takes every method (the hosted files) serves reading ones.
QByteArray allowedMethods(const Route &route) {
    const QList<QByteArray> methods =
        route.methods.isEmpty() ? QList<QByteArray>{"GET", "HEAD"} : route.methods;
    return (methods + QList<QByteArray>{"OPTIONS"}).join(", ");
}

// Methods no route of this server takes: on a known path they are answered 405 with the path's
// methods rather than 404.
bool isRefusedEverywhere(const QByteArray &method) {
    return method == "PUT" || method == "DELETE" || method == "TRACE" || method == "PATCH" ||
           method == "CONNECT";
}

HttpReply preflight() {
    HttpReply reply{.status = 200};
    reply.setHeader("Access-Control-Allow-Origin", "*");
    reply.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE, OPTIONS");
    reply.setHeader("Access-Control-Allow-Headers", "Content-Type, User-Agent, Origin, X-Requested-With");
    reply.setHeader("Access-Control-Max-Age", "86400");
    return reply;
}

// A member converted to text the way a display means it: "" when missing, a string as it is,
// anything else in its JSON form.
std::string textOf(const Json &data, const char *key) {
    const auto it = data.find(key);
    if (it == data.end() || it->is_null()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : models::dumpCompact(*it);
}

std::int64_t truncated(double value) {
    constexpr double limit = 9.2e18; // inside the 64-bit range, so the cast is defined
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

// Texts from displays go into log lines: one line each, whatever they hold.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

ChronelServer::ChronelServer(int port, const models::Clock &clock, ServerLimits limits, QObject *parent)
    : QObject(parent), _port(port), _clock(clock), _limits(limits), _hub(limits.maxPendingBytesPerDisplay),
      _remote(clock, limits),
      _refusals(clock, QStringLiteral("⚠️ Serveur: %1 autres connexions refusées non journalisées")) {
    connect(&_stallSweep, &QTimer::timeout, this, &ChronelServer::_closeStalledConnections);
    _timecodeStall.setSingleShot(true);
    _timecodeStall.setTimerType(Qt::PreciseTimer);
    connect(&_timecodeStall, &QTimer::timeout, this, &ChronelServer::_onTimecodeStalled);
}

ChronelServer::~ChronelServer() {
    _shutDown();
}

models::RoomState ChronelServer::_currentState() const {
    return _getCurrentState ? _getCurrentState() : models::RoomState::initial(_clock.nowMs());
}

// --- Start and stop ---------------------------------------------------------------------------

ChronelServer::StartResult ChronelServer::start() {
    if (_listener) {
        logLine("Serveur déjà en cours d'exécution");
        return {};
    }
    if (_port < 1 || _port > maxPort) {
        return {.error = QStringLiteral("Port invalide: %1 (de 1 à %2)").arg(_port).arg(maxPort)};
    }

    _mountHostedImages();
    _buildRoutes();

    raiseOpenFileLimit();
    std::unique_ptr<ConnectionListener> listener;
    for (;;) {
        listener = std::make_unique<ConnectionListener>([this](int descriptor) { _accept(descriptor); });
        // Room for a whole wall of displays reconnecting at once.
        listener->setListenBacklogSize(1024);
        if (listener->listen(QHostAddress::AnyIPv4, static_cast<quint16>(_port))) {
            break;
        }
        if (listener->serverError() != QAbstractSocket::AddressInUseError) {
            return {.error = listener->errorString()};
        }
        if (_port >= maxPort) {
            logLine(QStringLiteral("Port %1 occupé, plus aucun port à essayer").arg(_port));
            return {.error = QStringLiteral("Aucun port libre jusqu'à %1").arg(maxPort)};
        }
        logLine(QStringLiteral("Port %1 occupé, essai du port %2").arg(_port).arg(_port + 1));
        ++_port;
    }
    _listener = std::move(listener);
    // A stalled connection goes within a quarter of its time limit after it passes it.
    _stallSweep.start(std::max(1, std::min(_limits.idleTimeoutMs, _limits.requestTimeoutMs) / 4));

    logLine(QStringLiteral("Serveur démarré sur http://0.0.0.0:%1").arg(_port));
    logLine(QStringLiteral("Viewer disponible sur http://localhost:%1/viewer").arg(_port));
    return {};
}

void ChronelServer::_mountHostedImages() {
    _hostedImagesRoot.clear();
    const FileHostingService::Result images = _hosting.getImagesDirectory();
    // The service remembers the directory even when it could not make it, so a later start must
    // look for itself.
    const QString error = !images.ok() ? *images.error
                          : !QFileInfo(images.value).isDir()
                              ? QStringLiteral("répertoire absent: ") + images.value
                              : QString();
    if (!error.isEmpty()) {
        logLine(QStringLiteral("⚠️ Serveur: Impossible de monter /hosted_images/: ") + error);
        return;
    }
    _hostedImagesRoot = images.value;
    logLine("📁 Serveur: Fichiers hébergés disponibles sur /hosted_images/");
}

void ChronelServer::stop() {
    _shutDown();
    logLine("Serveur arrêté");
}

void ChronelServer::_shutDown() {
    _listener.reset();
    _stallSweep.stop();
    std::vector<DisplayConnection *> displays;
    displays.reserve(_connections.size());
    for (const auto &entry : _connections) {
        displays.push_back(entry.first);
    }
    for (DisplayConnection *display : displays) {
        _forget(display);
        delete display;
    }
    const std::vector<HttpConnection *> connections(_httpConnections.begin(), _httpConnections.end());
    _httpConnections.clear();
    _httpPerAddress.clear();
    for (HttpConnection *connection : connections) {
        delete connection;
    }
}

// --- Addresses --------------------------------------------------------------------------------

QString ChronelServer::getLocalIpAddress() const {
    const InterfaceEnumeration found = _enumerate();
    if (!found.error) {
        for (const InterfaceAddresses &interface : found.interfaces) {
            for (const QHostAddress &address : interface.addresses) {
                if (isUsableIpv4(address)) {
                    return address.toString();
                }
            }
        }
    }
    return QStringLiteral("localhost");
}

QString ChronelServer::viewerUrl() const {
    return QStringLiteral("http://%1:%2/viewer").arg(getLocalIpAddress()).arg(_port);
}

// --- HTTP -------------------------------------------------------------------------------------

void ChronelServer::_accept(int descriptor) {
    const QHostAddress peer = peerAddressOf(descriptor);
    if (_httpPerAddress.value(peer) >= _limits.maxHttpConnectionsPerAddress) {
        ::close(descriptor);
        _refusals.log(
            QStringLiteral("⚠️ Serveur: connexion refusée, %1 connexions déjà ouvertes depuis %2")
                .arg(_limits.maxHttpConnectionsPerAddress)
                .arg(peer.toString()));
        return;
    }
    if (_httpConnections.size() >= _limits.maxHttpConnections && !_dropOldestWaiting()) {
        ::close(descriptor);
        _refusals.log(QStringLiteral("⚠️ Serveur: connexion refusée, %1 connexions déjà ouvertes")
                          .arg(_httpConnections.size()));
        return;
    }
    auto *connection = new HttpConnection(
        descriptor, _limits, [this](const HttpRequest &request) { return _checkHead(request); },
        [this](HttpConnection &from, const HttpRequest &request) { _onRequest(from, request); },
        [this](HttpConnection &closed) { _onHttpClosed(closed); }, this);
    _httpConnections.insert(connection);
    ++_httpPerAddress[peer];
}

bool ChronelServer::_dropOldestWaiting() {
    // A connection that never had an answer comes first, then one idle between requests; among
    // them the one waiting longest. Connections being answered are left alone.
    const auto rank = [](const HttpConnection *connection) {
        return connection->hasCompletedRequest() ? 1 : 0;
    };
    HttpConnection *oldest = nullptr;
    for (HttpConnection *connection : _httpConnections) {
        if (connection->isAnswering()) {
            continue;
        }
        if (oldest == nullptr || rank(connection) < rank(oldest) ||
            (rank(connection) == rank(oldest) &&
             connection->requestAwaitedSince() < oldest->requestAwaitedSince())) {
            oldest = connection;
        }
    }
    if (oldest == nullptr) {
        return false;
    }
    _refusals.log(
        QStringLiteral("⚠️ Serveur: %1 connexions ouvertes, la plus ancienne en attente (%2) fermée")
            .arg(_httpConnections.size())
            .arg(oldest->peerAddress().toString()));
    // Out of the table now, so the newcomer fits; its end is announced later and finds it gone.
    _removeHttp(oldest);
    oldest->closeNow();
    oldest->deleteLater();
    return true;
}

void ChronelServer::_removeHttp(HttpConnection *connection) {
    if (_httpConnections.erase(connection) == 0) {
        return;
    }
    const auto count = _httpPerAddress.find(connection->peerAddress());
    if (count != _httpPerAddress.end() && --count.value() == 0) {
        _httpPerAddress.erase(count);
    }
}

void ChronelServer::_onHttpClosed(HttpConnection &connection) {
    if (_httpConnections.contains(&connection)) {
        _removeHttp(&connection);
        connection.deleteLater();
    }
}

// A connection goes when its request has not arrived whole in time (however slowly its bytes
// trickle), or when its client has taken nothing of an answer for the idle time.
void ChronelServer::_closeStalledConnections() {
    const auto now = HttpConnection::Clock::now();
    const auto idleSince = now - std::chrono::milliseconds(_limits.idleTimeoutMs);
    const auto awaitedSince = now - std::chrono::milliseconds(_limits.requestTimeoutMs);
    std::vector<HttpConnection *> stalled;
    for (HttpConnection *connection : _httpConnections) {
        if (connection->lastProgress() < idleSince ||
            (!connection->isAnswering() && connection->requestAwaitedSince() < awaitedSince)) {
            stalled.push_back(connection);
        }
    }
    for (HttpConnection *connection : stalled) {
        connection->closeNow();
    }
}

qint64 ChronelServer::unsentHttpBytes() const {
    qint64 total = 0;
    for (const HttpConnection *connection : _httpConnections) {
        total += connection->pendingBytes();
    }
    return total;
}

qint64 ChronelServer::bufferedHttpBytes() const {
    qint64 total = 0;
    for (const HttpConnection *connection : _httpConnections) {
        total += connection->bufferedBytes();
    }
    return total;
}

qint64 ChronelServer::unsentDisplayBytes() const {
    qint64 total = 0;
    for (const auto &entry : _connections) {
        total += entry.first->pendingBytes();
    }
    return total;
}

// The routes in the order they are tried. The viewer's answer with the open cross-origin headers;
// the remote commands answer without them.
void ChronelServer::_buildRoutes() {
    _routes.clear();
    static const QString hostedMount = QString::fromLatin1(FileHostingService::urlPrefix);
    if (!_hostedImagesRoot.isEmpty()) {
        _routes.add({.path = hostedMount, .prefix = true, .handler = [this](const RouteRequest &request) {
                         const bool read = request.http.method == "GET" || request.http.method == "HEAD";
                         return serveStaticFile(_hostedImagesRoot, hostedMount, request.http.url, read);
                     }});
    }
    const QList<QByteArray> read = {"GET", "HEAD"};
    _routes.add({.path = QStringLiteral("/"), .methods = read, .handler = [](const RouteRequest &) {
                     return HttpReply::redirect("/viewer");
                 }});
    _routes.add({.path = QStringLiteral("/api/status"),
                 .methods = read,
                 .handler = [this](const RouteRequest &) { return _status(); }});
    _routes.add({.path = QString::fromLatin1(webSocketPath),
                 .methods = read,
                 .handler = [this](const RouteRequest &request) { return _webSocket(request.http); }});
    _routes.add({.path = QStringLiteral("/viewer"), .methods = read, .handler = [](const RouteRequest &) {
                     return HttpReply::html(viewerPage());
                 }});
    _routes.add({.path = QStringLiteral("/debug-timecode"),
                 .methods = read,
                 .handler = [](const RouteRequest &) { return HttpReply::html(debugTimecodePage()); }});
    _routes.add({.path = QStringLiteral("/debug-sync"), .methods = read, .handler = [](const RouteRequest &) {
                     return HttpReply::html(debugSyncPage());
                 }});
    _routes.add({.path = QStringLiteral("/api/v1/state"),
                 .methods = read,
                 .handler = [this](const RouteRequest &) { return _stateWithSchedule(); }});
    _routes.add({.path = QString::fromLatin1(controlPrefix),
                 .prefix = true,
                 .methods = {"POST"},
                 .refusesOtherMethods = true,
                 .takesBody = true,
                 .maxBodyBytes = _limits.maxCommandBodyBytes,
                 .crossOrigin = false,
                 .handler = [this](const RouteRequest &request) { return _control(request); }});
}

std::optional<QByteArray> ChronelServer::_checkHead(const HttpRequest &request) const {
    const Route *route = _routes.find(request.url.path(), request.method);
    if (route == nullptr || !route->takesBody) {
        return std::nullopt;
    }
    std::optional<HttpReply> refused;
    if (request.hasTransferEncoding) {
        refused = jsonReply(
            411, RemoteControlEndpoint::errorBody("body: send it with a Content-Length, not chunked"));
    } else if (request.contentLength > route->maxBodyBytes) {
        refused = jsonReply(413, RemoteControlEndpoint::errorBody(
                                     "body: larger than " + std::to_string(route->maxBodyBytes) + " bytes"));
    }
    if (!refused) {
        return std::nullopt;
    }
    addPrivateHeaders(*refused);
    _logRequest(request, refused->status, _clock.nowMs());
    return serializeReply(*refused, true);
}

void ChronelServer::_onRequest(HttpConnection &connection, const HttpRequest &request) {
    const std::int64_t startedAt = _clock.nowMs();
    const QString path = request.url.path();
    bool keepOpen = request.keepAlive();
    HttpReply reply;
    if (request.method == "OPTIONS") {
        reply = _preflight(request.target == "*" ? QStringLiteral("*") : path);
    } else {
        const Route *route = _routes.find(path, request.method);
        if (route != nullptr) {
            reply = route->handler({.http = request, .peer = connection.peerAddress()});
        } else if (const Route *other = _routes.findPath(path);
                   other != nullptr && other->refusesOtherMethods) {
            route = other;
            reply = jsonReply(405, RemoteControlEndpoint::errorBody("method not allowed; use " +
                                                                    other->methods.join(", ").toStdString()));
            reply.setHeader("Allow", allowedMethods(*other));
        } else if (other != nullptr && isRefusedEverywhere(request.method)) {
            reply = HttpReply::text(405, "Method Not Allowed");
            reply.setHeader("Allow", allowedMethods(*other));
        } else {
            reply = HttpReply::text(404, "Route not found");
        }
        if (reply.status == 101) {
            reply = _upgrade(connection, request);
            if (reply.status == 101) {
                _logRequest(request, 101, startedAt);
                return;
            }
            keepOpen = false;
        }
        if (route == nullptr || route->crossOrigin) {
            addCrossOriginHeaders(reply);
        } else {
            addPrivateHeaders(reply);
        }
    }
    connection.answer(serializeReply(reply, request.method != "HEAD"), keepOpen);
    _logRequest(request, reply.status, startedAt);
}

void ChronelServer::_logRequest(const HttpRequest &request, int status, std::int64_t startedAt) const {
    // The path only: a query may hold a token.
    logDebug(lcServer(), QStringLiteral("HTTP %1 %2 → %3 (%4 ms)")
                             .arg(QString::fromLatin1(request.method), request.url.path())
                             .arg(status)
                             .arg(_clock.nowMs() - startedAt));
}

HttpReply ChronelServer::_preflight(const QString &path) const {
    const Route *route = _routes.findPath(path);
    if (route == nullptr || route->crossOrigin) {
        HttpReply reply = preflight();
        if (route != nullptr) {
            reply.setHeader("Allow", allowedMethods(*route));
        } else if (path == QLatin1String("*")) {
            reply.setHeader("Allow", "GET, HEAD, POST, OPTIONS");
        }
        return reply;
    }
    HttpReply reply{.status = 200};
    reply.setHeader("Allow", allowedMethods(*route));
    addPrivateHeaders(reply);
    return reply;
}

HttpReply ChronelServer::_status() const {
    return jsonReply(200, QByteArray::fromStdString(encodeState(_currentState())));
}

HttpReply ChronelServer::_stateWithSchedule() const {
    const models::RoomState state = _currentState();
    const qint64 utcOffsetMs =
        static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(state.utcNow).offsetFromUtc()) * 1000;
    std::string text = encodeState(state);
    text.pop_back(); // the closing brace: the figures are one more member
    text += R"(,"schedule":)";
    text += models::dumpCompact(models::scheduleFiguresJson(state, state.utcNow, utcOffsetMs));
    text += '}';
    return jsonReply(200, QByteArray::fromStdString(text));
}

HttpReply ChronelServer::_webSocket(const HttpRequest &request) const {
    if (isWebSocketHandshake(request)) {
        return {.status = 101};
    }
    HttpReply reply = HttpReply::text(426, "Upgrade Required");
    reply.setHeader("Upgrade", "websocket");
    reply.setHeader("Sec-WebSocket-Version", "13");
    return reply;
}

HttpReply ChronelServer::_control(const RouteRequest &request) {
    const std::string name = request.http.url.path().mid(QLatin1String(controlPrefix).size()).toStdString();
    const RemoteControlEndpoint::Result refused =
        _remote.runHttp(SenderRateLimiter::senderKey(request.peer), request.http, name);
    return refused ? refusalReply(*refused) : _status();
}

HttpReply ChronelServer::_upgrade(HttpConnection &connection, const HttpRequest &request) {
    if (_connections.size() >= _limits.maxDisplays) {
        _refusals.log(QStringLiteral("⚠️ Serveur: viewer refusé, %1 viewers déjà connectés")
                          .arg(_connections.size()));
        return HttpReply::text(503, "Service Unavailable");
    }
    const QHostAddress peer = connection.peerAddress();
    if (_displaysPerAddress.value(peer) >= _limits.maxDisplaysPerAddress) {
        _refusals.log(QStringLiteral("⚠️ Serveur: viewer refusé, %1 viewers déjà connectés depuis %2")
                          .arg(_limits.maxDisplaysPerAddress)
                          .arg(peer.toString()));
        return HttpReply::text(503, "Service Unavailable");
    }
    _removeHttp(&connection);
    const auto [descriptor, early] = connection.takeOver();
    connection.deleteLater();

    auto *display = new DisplayConnection(descriptor, _limits.maxIncomingMessageBytes,
                                          _limits.maxPendingBytesPerDisplay, *this, this);
    // The display page asks for the lean form; every other client gets whole states.
    const bool lean = QUrlQuery(request.url).queryItemValue(QStringLiteral("view")) == QLatin1String("lean");
    const std::int64_t now = _clock.nowMs();
    _Connection &entry =
        _connections
            .emplace(display, _Connection{.lean = lean,
                                          .display = {.id = ++_lastDisplayId,
                                                      .address = display->peerAddress().toString(),
                                                      .connectedAt = now,
                                                      .lastContactAt = now}})
            .first->second;
    emit displayChanged(entry.display);
    ++_displaysPerAddress[display->peerAddress()];
    display->send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " +
                  websocket::acceptKey(request.value("sec-websocket-key").trimmed()) + "\r\n\r\n");
    if (lean) {
        _hub.addClient(display, WebSocketHub::Form::lean);
        _sendLeanState(display);
    } else {
        _hub.addClient(display);
        _hub.send(display, encodeStateMessage(encodeViewerState(_currentState())));
    }
    if (display->isOpen()) {
        display->readEarly(early);
    }
    return {.status = 101};
}

// --- WebSocket --------------------------------------------------------------------------------

void ChronelServer::notifyStateChange(const models::RoomState &state) {
    if (_hub.size() == 0) {
        return;
    }
    if (_hub.leanCount() > 0) {
        _broadcastLeanChanges(state);
    }
    if (_hub.size() > _hub.leanCount()) {
        _hub.broadcastState(encodeViewerState(state));
    }
}

void ChronelServer::_sendLeanState(DisplayConnection *display) {
    const models::RoomState state = _currentState();
    if (_hub.leanCount() == 1 || !_heldView.is_object()) {
        // The first lean display: what it holds from now on is this state.
        _heldView = models::displayView(state);
    }
    _watchTimecode(state.timecode ? state.timecode->toJson() : models::Json(nullptr));
    _hub.send(display, encodeStateMessage(encodeViewerState(state), _viewSeq));
}

void ChronelServer::_watchTimecode(const models::Json &timecode) {
    if (timecode.is_object() && timecode != _lastTimecode) {
        _lastTimecode = timecode;
        _timecodeStopped = false;
        // A source that stops sends nothing more: two frames' time without a frame is a stop.
        const QString rate = QString::fromStdString(timecode.value("fps", std::string("25")));
        const double fps = std::max(1.0, rate.toDouble());
        _timecodeStall.start(static_cast<int>(std::ceil(2000.0 / fps)));
    } else if (timecode.is_null()) {
        _lastTimecode = nullptr;
        _timecodeStopped = false;
        _timecodeStall.stop();
    }
}

void ChronelServer::_broadcastLeanChanges(const models::RoomState &state) {
    models::Json view = models::displayView(state);
    _watchTimecode(view["timecode"]);
    // The same frame taken again is no new frame: a stopped source stays stopped.
    if (_timecodeStopped) {
        view["timecode"]["stopped"] = true;
    }
    _sendLeanChanges(view);
}

void ChronelServer::_sendLeanChanges(const models::Json &view) {
    const models::Json changes = models::takeDisplayChanges(_heldView, view);
    if (!changes.empty()) {
        _hub.broadcast(encodeChangesMessage(changes, ++_viewSeq), WebSocketHub::Form::lean);
    }
}

void ChronelServer::_onTimecodeStalled() {
    if (_hub.leanCount() == 0 || !_lastTimecode.is_object() || !_heldView.is_object()) {
        return;
    }
    _timecodeStopped = true;
    models::Json stopped = _lastTimecode;
    stopped["stopped"] = true;
    models::Json view = _heldView;
    view["timecode"] = std::move(stopped);
    _sendLeanChanges(view);
}

void ChronelServer::onDisplayBinary(DisplayConnection &) {
    logLine("Erreur parsing message WebSocket: message binaire, texte JSON attendu");
}

void ChronelServer::onDisplayText(DisplayConnection &display, const QByteArray &text) {
    const auto known = _connections.find(&display);
    if (known != _connections.end()) {
        known->second.display.lastContactAt = _clock.nowMs();
    }
    try {
        const Json message =
            models::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        models::requireObject(message, "message");
        const std::optional<std::string> type = models::optionalString(message, "type");
        if (type == "auth") {
            _handleAuth(&display, message);
            return;
        }
        if (type == "command") {
            _handleCommand(&display, message);
            return;
        }
        // A lean display that missed a change asks for the whole state again.
        if (type == "resync") {
            if (_connections[&display].lean) {
                _sendLeanState(&display);
            }
            return;
        }
        const auto data = message.find("data");
        const bool hasData = data != message.end() && !data->is_null();
        if (hasData && !data->is_object()) {
            throw models::JsonFormatError("clé \"data\": objet attendu");
        }
        if (!type || !hasData) {
            return;
        }
        if (*type == "hello") {
            _handleHello(&display, *data);
        } else if (*type == "metrics") {
            _handleMetrics(&display, *data);
        }
    } catch (const std::exception &error) {
        logLine(std::string("Erreur parsing message WebSocket: ") + error.what());
    }
}

void ChronelServer::_handleHello(DisplayConnection *socket, const Json &data) {
    const std::string id = textOf(data, "client_id");
    const std::string userAgent = models::boundedText(textOf(data, "user_agent"), maxUserAgentBytes);
    if (id.empty() || id.size() > maxClientIdBytes) {
        return;
    }
    // A connection that announces another id gives up its previous entry, so the registry never
    // holds more entries than there are connections.
    _Connection &connection = _connections[socket];
    if (!connection.display.clientId.empty() && connection.display.clientId != id) {
        _clients.erase(connection.display.clientId);
    }
    connection.display.clientId = id;
    connection.display.userAgent = userAgent;
    // The page's options, as text only: anything else is no option of the page.
    const auto view = data.find("view");
    connection.display.view = view != data.end() && view->is_string()
                                  ? models::boundedText(view->get_ref<const std::string &>(), maxViewBytes)
                                  : std::string();
    _clients[id] = _ClientInfo{.userAgent = userAgent, .since = _clock.nowMs()};
    if (!connection.controller) {
        emit displayChanged(connection.display);
    }
    logLine("🤝 Viewer enregistré: id=" + oneLine(id) +
            ", ua=" + (userAgent.empty() ? "n/a" : oneLine(userAgent)));
    // A lean display took the whole state when it connected; it takes nothing but changes after.
    if (_getCurrentState && !connection.lean) {
        if (_hub.send(socket, encodeStateMessage(encodeState(_currentState())))) {
            logLine("📤 État initial envoyé au viewer " + oneLine(id));
        }
    }
}

void ChronelServer::_handleMetrics(DisplayConnection *socket, const Json &data) {
    const std::int64_t receivedAt = _clock.nowMs();
    _Connection &connection = _connections[socket];
    std::string id =
        !connection.display.clientId.empty() ? connection.display.clientId : textOf(data, "client_id");
    if (id.size() > maxClientIdBytes) {
        id.clear();
    }
    const std::optional<double> estimated = models::optionalNumber(data, "estimated_remaining_ms");
    (void)models::optionalNumber(data, "local_time"); // read for its type check only
    // The display's own estimates: numbers within bounds, anything else left unread.
    const auto figure = [&data](const char *key, double low, double high) -> std::optional<double> {
        const auto it = data.find(key);
        if (it == data.end() || !it->is_number()) {
            return std::nullopt;
        }
        return std::clamp(it->get<double>(), low, high);
    };
    if (const auto rtt = figure("rtt_ms", 0, maxRttMs)) {
        connection.display.rttMs = rtt;
    }
    if (const auto offset = figure("clock_offset_ms", -maxClockOffsetMs, maxClockOffsetMs)) {
        connection.display.clockOffsetMs = offset;
    }
    if (!id.empty() && estimated) {
        // Tied to this connection, so it goes when the connection ends.
        connection.display.clientId = id;
        _ClientInfo &info = _clients.try_emplace(id, _ClientInfo{.since = _clock.nowMs()}).first->second;
        info.estimatedRemainingMs = truncated(*estimated);
    }
    if (!connection.controller) {
        emit displayChanged(connection.display);
    }
    if (connection.lean) {
        // The lean display's contact with the server, and a sample for its clock: its own send
        // time comes back with the server's time of receipt and of answer.
        Json sync{{"type", "sync"},
                  {"data",
                   {{"t0", models::optionalNumber(data, "t0").value_or(0)},
                    {"t1", receivedAt},
                    {"t2", _clock.nowMs()}}}};
        _hub.send(socket, models::dumpCompact(sync));
    }
}

// {"type": "auth", "token": "..."}: the connection becomes a controller, or stays a display.
void ChronelServer::_handleAuth(DisplayConnection *socket, const Json &message) {
    _Connection &connection = _connections[socket];
    const auto token = message.find("token");
    const std::optional<QString> presented =
        token != message.end() && token->is_string()
            ? std::optional(QString::fromStdString(token->get_ref<const std::string &>()))
            : std::nullopt;
    const QString sender = SenderRateLimiter::senderKey(socket->peerAddress());
    const RemoteControlEndpoint::Result refused = _remote.authenticate(sender, presented);
    const bool wasController = connection.controller;
    connection.controller = !refused;
    if (refused && wasController) {
        emit displayChanged(connection.display);
    }
    if (!refused && !wasController) {
        emit displayClosed(connection.display.id);
        logLine(QStringLiteral("🎛️ Télécommande: contrôleur WebSocket authentifié depuis %1")
                    .arg(sender));
    }
    _reply(socket, refused);
}

// {"type": "command", "command": "<name>", ...arguments}: the arguments are the message's other
// members.
void ChronelServer::_handleCommand(DisplayConnection *socket, const Json &message) {
    const _Connection &connection = _connections[socket];
    if (!connection.controller) {
        _reply(socket, RemoteControlEndpoint::Refusal{401, "not authenticated; send {\"type\": \"auth\", "
                                                           "\"token\": \"...\"} first"});
        return;
    }
    const auto name = message.find("command");
    if (name == message.end() || !name->is_string()) {
        _reply(socket, RemoteControlEndpoint::Refusal{400, "command: expected the command's name as a text"});
        return;
    }
    Json arguments = message;
    arguments.erase("type");
    arguments.erase("command");
    if (arguments.empty()) {
        arguments = nullptr;
    }
    _reply(socket, _remote.run(SenderRateLimiter::senderKey(socket->peerAddress()),
                               name->get_ref<const std::string &>(), arguments));
}

void ChronelServer::_reply(DisplayConnection *socket, const RemoteControlEndpoint::Result &result) {
    Json reply{{"type", "reply"}, {"ok", !result}};
    if (result) {
        reply["status"] = result->status;
        reply["error"] = result->error;
    }
    _hub.send(socket, models::dumpCompact(reply));
}

void ChronelServer::revokeControllers() {
    for (auto &[socket, connection] : _connections) {
        if (connection.controller) {
            connection.controller = false;
            emit displayChanged(connection.display);
        }
    }
}

std::size_t ChronelServer::controllerCount() const {
    return static_cast<std::size_t>(std::count_if(_connections.begin(), _connections.end(),
                                                  [](const auto &entry) { return entry.second.controller; }));
}

void ChronelServer::onDisplayClosed(DisplayConnection &display) {
    if (!_connections.contains(&display)) {
        return;
    }
    _forget(&display);
    display.deleteLater();
}

void ChronelServer::_forget(DisplayConnection *display) {
    const auto it = _connections.find(display);
    if (it != _connections.end()) {
        if (!it->second.display.clientId.empty()) {
            _clients.erase(it->second.display.clientId);
        }
        const std::uint64_t id = it->second.display.id;
        const bool controller = it->second.controller;
        _connections.erase(it);
        if (!controller) {
            emit displayClosed(id);
        }
        const auto count = _displaysPerAddress.find(display->peerAddress());
        if (count != _displaysPerAddress.end() && --count.value() == 0) {
            _displaysPerAddress.erase(count);
        }
    }
    _hub.removeClient(display);
}

std::vector<std::string> ChronelServer::clientIds() const {
    std::vector<std::string> ids;
    ids.reserve(_clients.size());
    for (const auto &entry : _clients) {
        ids.push_back(entry.first);
    }
    return ids;
}

std::vector<DisplayInfo> ChronelServer::displays() const {
    std::vector<DisplayInfo> list;
    list.reserve(_connections.size());
    for (const auto &[socket, connection] : _connections) {
        if (!connection.controller) {
            list.push_back(connection.display);
        }
    }
    return list;
}

bool ChronelServer::identify(std::uint64_t displayId, const std::string &name) {
    for (const auto &[socket, connection] : _connections) {
        if (connection.display.id == displayId && !connection.controller) {
            const Json message{
                {"type", "identify"},
                {"data", {{"name", models::boundedText(name, models::DisplayNames::maxNameBytes)}}}};
            return _hub.send(socket, models::dumpCompact(message));
        }
    }
    return false;
}

} // namespace chronel::services
