#include "services/server/chronel_server.h"

#include "services/log.h"
#include "services/server/connection_listener.h"
#include "services/server/http_connection.h"
#include "services/server/http_request.h"
#include "services/server/state_json.h"
#include "services/server/static_files.h"
#include "services/server/websocket_frames.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

#include <unistd.h>

namespace chronel::services {

using models::Json;

namespace {

constexpr int maxPort = 65535;
constexpr auto webSocketPath = "/ws";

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
    : QObject(parent), _port(port), _clock(clock), _limits(limits), _hub(limits.maxPendingBytesPerDisplay) {
    connect(&_idleSweep, &QTimer::timeout, this, &ChronelServer::_closeIdleConnections);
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
    _idleSweep.start(std::max(1, _limits.idleTimeoutMs / 4));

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
    _idleSweep.stop();
    const std::vector<DisplayConnection *> displays(_connections.begin(), _connections.end());
    for (DisplayConnection *display : displays) {
        _forget(display);
        delete display;
    }
    const std::vector<HttpConnection *> connections(_httpConnections.begin(), _httpConnections.end());
    _httpConnections.clear();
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
    if (_httpConnections.size() >= _limits.maxHttpConnections) {
        ::close(descriptor);
        logLine(QStringLiteral("⚠️ Serveur: connexion refusée, %1 connexions déjà ouvertes")
                    .arg(_httpConnections.size()));
        return;
    }
    auto *connection = new HttpConnection(
        descriptor, _limits,
        [this](HttpConnection &from, const HttpRequest &request) { _onRequest(from, request); },
        [this](HttpConnection &closed) { _onHttpClosed(closed); }, this);
    _httpConnections.insert(connection);
}

void ChronelServer::_onHttpClosed(HttpConnection &connection) {
    if (_httpConnections.erase(&connection) > 0) {
        connection.deleteLater();
    }
}

void ChronelServer::_closeIdleConnections() {
    const auto oldest = HttpConnection::Clock::now() - std::chrono::milliseconds(_limits.idleTimeoutMs);
    std::vector<HttpConnection *> idle;
    for (HttpConnection *connection : _httpConnections) {
        if (connection->lastProgress() < oldest) {
            idle.push_back(connection);
        }
    }
    for (HttpConnection *connection : idle) {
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

void ChronelServer::_onRequest(HttpConnection &connection, const HttpRequest &request) {
    const std::int64_t startedAt = _clock.nowMs();
    bool upgrade = false;
    HttpReply reply;
    if (request.method == "OPTIONS") {
        reply = preflight();
    } else {
        reply = _route(request, upgrade);
        addCrossOriginHeaders(reply);
    }
    const int status = upgrade ? _upgrade(connection, request) : reply.status;
    if (!upgrade) {
        connection.answer(serializeReply(reply, request.method != "HEAD"), request.keepAlive());
    }
    logLine(QStringLiteral("HTTP %1 %2 → %3 (%4 ms)")
                .arg(QString::fromLatin1(request.method), request.url.path())
                .arg(status)
                .arg(_clock.nowMs() - startedAt));
}

HttpReply ChronelServer::_route(const HttpRequest &request, bool &upgrade) {
    const QString path = request.url.path();
    const bool read = request.method == "GET" || request.method == "HEAD";
    static const QString hostedMount = QString::fromLatin1(FileHostingService::urlPrefix);

    if (!_hostedImagesRoot.isEmpty() && path.startsWith(hostedMount)) {
        return serveStaticFile(_hostedImagesRoot, hostedMount, request.url, read);
    }
    if (read) {
        if (path == QLatin1String("/")) {
            return HttpReply::redirect("/viewer");
        }
        if (path == QLatin1String("/api/status")) {
            HttpReply reply{.status = 200,
                            .contentType = "application/json",
                            .body = QByteArray::fromStdString(encodeState(_currentState()))};
            reply.setHeader("Access-Control-Allow-Origin", "*");
            return reply;
        }
        if (path == QLatin1String(webSocketPath)) {
            if (isWebSocketHandshake(request)) {
                upgrade = true;
                return {.status = 101};
            }
            HttpReply reply = HttpReply::text(426, "Upgrade Required");
            reply.setHeader("Upgrade", "websocket");
            reply.setHeader("Sec-WebSocket-Version", "13");
            return reply;
        }
        if (path == QLatin1String("/viewer")) {
            return HttpReply::html(viewerPage());
        }
        if (path == QLatin1String("/debug-timecode")) {
            return HttpReply::html(debugTimecodePage());
        }
        if (path == QLatin1String("/debug-sync")) {
            return HttpReply::html(debugSyncPage());
        }
    }
    return HttpReply::text(404, "Route not found");
}

int ChronelServer::_upgrade(HttpConnection &connection, const HttpRequest &request) {
    if (_connections.size() >= _limits.maxDisplays) {
        logLine(QStringLiteral("⚠️ Serveur: viewer refusé, %1 viewers déjà connectés")
                    .arg(_connections.size()));
        HttpReply refused = HttpReply::text(503, "Service Unavailable");
        addCrossOriginHeaders(refused);
        connection.answer(serializeReply(refused, true), false);
        return 503;
    }
    const auto [descriptor, early] = connection.takeOver();
    _httpConnections.erase(&connection);
    connection.deleteLater();

    auto *display = new DisplayConnection(descriptor, _limits.maxIncomingMessageBytes, *this, this);
    _connections.insert(display);
    display->send("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: " +
                  websocket::acceptKey(request.value("sec-websocket-key").trimmed()) + "\r\n\r\n");
    _hub.addClient(display);
    _hub.send(display, encodeStateMessage(encodeViewerState(_currentState())));
    if (display->isOpen()) {
        display->readEarly(early);
    }
    return 101;
}

// --- WebSocket --------------------------------------------------------------------------------

void ChronelServer::notifyStateChange(const models::RoomState &state) {
    if (_hub.size() == 0) {
        return;
    }
    _hub.broadcastState(encodeViewerState(state));
}

void ChronelServer::onDisplayBinary(DisplayConnection &) {
    logLine("Erreur parsing message WebSocket: message binaire, texte JSON attendu");
}

void ChronelServer::onDisplayText(DisplayConnection &display, const QByteArray &text) {
    try {
        const Json message =
            models::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        models::requireObject(message, "message");
        const std::optional<std::string> type = models::optionalString(message, "type");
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
    const std::string userAgent = textOf(data, "user_agent");
    if (id.empty()) {
        return;
    }
    // A connection that announces another id gives up its previous entry, so the registry never
    // holds more entries than there are connections.
    const auto previous = _clientIdsBySocket.find(socket);
    if (previous != _clientIdsBySocket.end() && previous->second != id) {
        _clients.erase(previous->second);
    }
    _clientIdsBySocket[socket] = id;
    _clients[id] = _ClientInfo{.userAgent = userAgent, .since = _clock.nowMs()};
    logLine("🤝 Viewer enregistré: id=" + oneLine(id) +
            ", ua=" + (userAgent.empty() ? "n/a" : oneLine(userAgent)));
    if (_getCurrentState) {
        if (_hub.send(socket, encodeStateMessage(encodeState(_currentState())))) {
            logLine("📤 État initial envoyé au viewer " + oneLine(id));
        }
    }
}

void ChronelServer::_handleMetrics(DisplayConnection *socket, const Json &data) {
    const auto registered = _clientIdsBySocket.find(socket);
    const std::string id =
        registered != _clientIdsBySocket.end() ? registered->second : textOf(data, "client_id");
    const std::optional<double> estimated = models::optionalNumber(data, "estimated_remaining_ms");
    (void)models::optionalNumber(data, "local_time"); // read for its type check only
    if (id.empty() || !estimated) {
        return;
    }
    if (registered == _clientIdsBySocket.end()) {
        // Tied to this connection, so it goes when the connection ends.
        _clientIdsBySocket[socket] = id;
    }
    _ClientInfo &info = _clients.try_emplace(id, _ClientInfo{.since = _clock.nowMs()}).first->second;
    info.estimatedRemainingMs = truncated(*estimated);
}

void ChronelServer::onDisplayClosed(DisplayConnection &display) {
    if (!_connections.contains(&display)) {
        return;
    }
    _forget(&display);
    display.deleteLater();
}

void ChronelServer::_forget(DisplayConnection *display) {
    _connections.erase(display);
    _hub.removeClient(display);
    const auto registered = _clientIdsBySocket.find(display);
    if (registered != _clientIdsBySocket.end()) {
        _clients.erase(registered->second);
        _clientIdsBySocket.erase(registered);
    }
}

std::vector<std::string> ChronelServer::clientIds() const {
    std::vector<std::string> ids;
    ids.reserve(_clients.size());
    for (const auto &entry : _clients) {
        ids.push_back(entry.first);
    }
    return ids;
}

} // namespace chronel::services
