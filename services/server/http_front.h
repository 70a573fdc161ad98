#pragma once

#include "models/clock.h"
#include "services/remote/osc_drop_log.h"
#include "services/server/http_reply.h"
#include "services/server/route_table.h"
#include "services/server/server_limits.h"
#include "services/server/websocket_upgrade.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

namespace chronel::services {

class ConnectionListener;
class HttpConnection;

// The server's listening front: binds its port (or the next free one), accepts connections within
// the caps (per address, and in all, the one keeping the server waiting longest making room for a
// newcomer), closes
// those that pass their deadlines, hands each request to the routes and writes the answer, and
// hands a connection whose route accepted a WebSocket over to the displays. Owns the HTTP
// connections (children of this object). Lives on the main thread.
class HttpFront : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<RouteAnswer(const RouteRequest &)>;
    using HeadCheck = std::function<std::optional<HttpReply>(const HttpRequest &, const QHostAddress &peer)>;
    // How large the request's body may be when its route takes more than the request cap leaves.
    using BodyCap = std::function<qint64(const HttpRequest &)>;

    // The clock, the upgrade's receiver and the refusals' log are not owned and must outlive the
    // front.
    HttpFront(const models::Clock &clock, const ServerLimits &limits, HeadCheck checkHead, BodyCap bodyCap,
              Responder respond, WebSocketUpgrade &upgrade, OscDropLog &refusals, QObject *parent = nullptr);
    ~HttpFront() override;

    // Binds 0.0.0.0 on port, moving it on to the next free port while the port is taken; the bind
    // error (or when no port up to 65535 is free) otherwise.
    [[nodiscard]] std::optional<QString> listen(int &port);
    // Closes the listener and every HTTP connection.
    void close();
    [[nodiscard]] bool isListening() const { return _listener != nullptr; }

    [[nodiscard]] std::size_t connectionCount() const { return _connections.size(); }
    // Closes the connections whose last request carried a session of these identifiers' hashes;
    // one answering its request now closes once its answer is sent.
    void closeSessions(const QList<QByteArray> &secretHashes);
    // Calls to accept() made by the listener since it started (0 when not listening).
    [[nodiscard]] std::uint64_t acceptAttempts() const;
    [[nodiscard]] qint64 unsentBytes() const;
    [[nodiscard]] qint64 bufferedBytes() const;

private:
    void _accept(int descriptor);
    // Closes the connection that makes room for a newcomer when the table is full (see
    // ServerLimits::maxHttpConnections); false only when the table is empty.
    bool _dropOldestWaiting();
    void _remove(HttpConnection *connection);
    void _onRequest(HttpConnection &connection, const HttpRequest &request);
    [[nodiscard]] RouteAnswer _handOver(HttpConnection &connection, const HttpRequest &request);
    void _onClosed(HttpConnection &connection);
    void _closeStalledConnections();
    void _logRequest(const HttpRequest &request, int status, std::int64_t startedAt) const;

    const models::Clock &_clock;
    const ServerLimits &_limits;
    HeadCheck _checkHead;
    BodyCap _bodyCap;
    Responder _respond;
    WebSocketUpgrade &_upgrade;
    OscDropLog &_refusals;
    std::unique_ptr<ConnectionListener> _listener;
    QTimer _stallSweep;
    std::unordered_set<HttpConnection *> _connections;
    // The hash of the session identifier each connection's last request carried.
    QHash<HttpConnection *, QByteArray> _sessionHashes;
    // The connection whose request is being answered, and whether it is to close after.
    HttpConnection *_answering = nullptr;
    bool _closeAnswering = false;
    // Connections from each address, for the per-address share.
    QHash<QHostAddress, std::size_t> _perAddress;
};

} // namespace chronel::services
