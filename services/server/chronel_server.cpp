#include "services/server/chronel_server.h"

#include "services/log.h"
#include "services/server/guarded_tcp_server.h"
#include "services/server/state_json.h"
#include "services/server/static_files.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonObject>
#include <QMetaEnum>
#include <QWebSocket>

#include <algorithm>
#include <cmath>
#include <limits>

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

QString methodName(QHttpServerRequest::Method method) {
    const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(method));
    return key != nullptr ? QString::fromLatin1(key).toUpper() : QStringLiteral("UNKNOWN");
}

bool hasToken(const QByteArray &headerValue, const QByteArray &token) {
    const QList<QByteArray> values = headerValue.split(',');
    return std::any_of(values.begin(), values.end(), [&](const QByteArray &value) {
        return value.trimmed().compare(token, Qt::CaseInsensitive) == 0;
    });
}

// Both headers, as the handshake requires: with Upgrade alone the request is a plain GET, which
// nothing would ever answer.
bool isWebSocketUpgrade(const QHttpServerRequest &request) {
    return hasToken(request.value("upgrade"), "websocket") &&
           hasToken(request.value("connection"), "upgrade");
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
    : QObject(parent), _port(port), _clock(clock), _limits(limits), _hub(limits.maxPendingBytesPerDisplay) {}

ChronelServer::~ChronelServer() {
    _shutDown();
}

models::RoomState ChronelServer::_currentState() const {
    return _getCurrentState ? _getCurrentState() : models::RoomState::initial(_clock.nowMs());
}

// --- Start and stop ---------------------------------------------------------------------------

ChronelServer::StartResult ChronelServer::start() {
    if (_http) {
        logLine("Serveur déjà en cours d'exécution");
        return {};
    }
    if (_port < 1 || _port > maxPort) {
        return {.error = QStringLiteral("Port invalide: %1 (de 1 à %2)").arg(_port).arg(maxPort)};
    }

    _mountHostedImages();

    std::unique_ptr<GuardedTcpServer> listener;
    for (;;) {
        listener = std::make_unique<GuardedTcpServer>(_limits);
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

    _http = std::make_unique<QHttpServer>();
    // Only /ws is a route of the HTTP layer, so that it hands over WebSocket upgrades on that path
    // alone; every other request reaches the same dispatcher through the missing handler.
    _http->route(webSocketPath, QHttpServerRequest::Method::Get,
                 [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                     _dispatch(request, responder);
                 });
    _http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        _dispatch(request, responder);
    });
    connect(_http.get(), &QHttpServer::newWebSocketConnection, this,
            &ChronelServer::_onNewWebSocketConnection);
    _http->bind(listener.release());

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
    const std::vector<QWebSocket *> sockets(_connections.begin(), _connections.end());
    for (QWebSocket *socket : sockets) {
        disconnect(socket, nullptr, this, nullptr);
        _forget(socket);
        socket->abort();
        delete socket;
    }
    // Deleting the HTTP server deletes its listener and closes every connection still open.
    _http.reset();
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

void ChronelServer::_dispatch(const QHttpServerRequest &request, QHttpServerResponder &responder) {
    const std::int64_t startedAt = _clock.nowMs();
    const QHttpServerRequest::Method method = request.method();
    bool upgrade = false;
    HttpReply reply;
    if (method == QHttpServerRequest::Method::Options) {
        reply = preflight();
    } else {
        reply = _route(request, upgrade);
        addCrossOriginHeaders(reply);
    }
    // An accepted upgrade is answered by the WebSocket handshake that follows.
    if (!upgrade) {
        writeReply(responder, reply, method != QHttpServerRequest::Method::Head);
    }
    logLine(QStringLiteral("HTTP %1 %2 → %3 (%4 ms)")
                .arg(methodName(method), request.url().path())
                .arg(upgrade ? 101 : reply.status)
                .arg(_clock.nowMs() - startedAt));
}

HttpReply ChronelServer::_route(const QHttpServerRequest &request, bool &upgrade) {
    const QHttpServerRequest::Method method = request.method();
    const QString path = request.url().path();
    const bool read = method == QHttpServerRequest::Method::Get || method == QHttpServerRequest::Method::Head;
    static const QString hostedMount = QString::fromLatin1(FileHostingService::urlPrefix);

    if (!_hostedImagesRoot.isEmpty() && path.startsWith(hostedMount)) {
        return serveStaticFile(_hostedImagesRoot, hostedMount, request.url(), read);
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
            if (method == QHttpServerRequest::Method::Get && isWebSocketUpgrade(request)) {
                upgrade = true;
                return {.status = 101};
            }
            HttpReply reply = HttpReply::text(426, "Upgrade Required");
            reply.setHeader("Upgrade", "websocket");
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

// --- WebSocket --------------------------------------------------------------------------------

void ChronelServer::notifyStateChange(const models::RoomState &state) {
    if (_hub.size() == 0) {
        return;
    }
    _hub.broadcastState(encodeViewerState(state));
}

void ChronelServer::_onNewWebSocketConnection() {
    while (_http && _http->hasPendingWebSocketConnections()) {
        QWebSocket *socket = _http->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        if (socket->requestUrl().path() != QLatin1String(webSocketPath)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(_limits.maxIncomingMessageBytes));
        socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(_limits.maxIncomingMessageBytes));
        _connections.insert(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { _onTextMessage(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [](const QByteArray &) {
            logLine("Erreur parsing message WebSocket: message binaire, texte JSON attendu");
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { _onDisconnected(socket); });
        _hub.addClient(socket);
        _hub.send(socket, QString::fromStdString(encodeStateMessage(encodeViewerState(_currentState()))));
    }
}

void ChronelServer::_onTextMessage(QWebSocket *socket, const QString &text) {
    try {
        const Json message = models::parseJson(text.toStdString());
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
            _handleHello(socket, *data);
        } else if (*type == "metrics") {
            _handleMetrics(socket, *data);
        }
    } catch (const std::exception &error) {
        logLine(std::string("Erreur parsing message WebSocket: ") + error.what());
    }
}

void ChronelServer::_handleHello(QWebSocket *socket, const Json &data) {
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
        if (_hub.send(socket, QString::fromStdString(encodeStateMessage(encodeState(_currentState()))))) {
            logLine("📤 État initial envoyé au viewer " + oneLine(id));
        }
    }
}

void ChronelServer::_handleMetrics(QWebSocket *socket, const Json &data) {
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

void ChronelServer::_onDisconnected(QWebSocket *socket) {
    if (!_connections.contains(socket)) {
        return;
    }
    _forget(socket);
    socket->deleteLater();
}

void ChronelServer::_forget(QWebSocket *socket) {
    _connections.erase(socket);
    _hub.removeClient(socket);
    const auto registered = _clientIdsBySocket.find(socket);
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
