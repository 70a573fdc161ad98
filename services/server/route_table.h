#pragma once

#include "models/commands/show_command.h"
#include "services/server/http_reply.h"
#include "services/server/http_request.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {

// What a route makes of a request: the answer to write, or nothing once the connection was handed
// over to a WebSocket.
using RouteAnswer = std::optional<HttpReply>;

// What a route handler knows of the request: the request itself, who sent it, and how to hand its
// connection over to the displays.
struct RouteRequest {
    const HttpRequest &http;
    QHostAddress peer{};
    // Hands the connection over once the handshake is checked: nothing when it was taken, or the
    // answer refusing it. Empty where no connection can be handed over; the request is then
    // refused as the displays' cap would refuse it.
    std::function<RouteAnswer()> upgrade{};
    // The browser session the request was admitted for; none for the token, or a route open to all.
    std::optional<QString> sessionId{};
};

// The headers every answer of a route carries, set after its handler: the viewer's open
// cross-origin headers ("*", no credentials) and no caching, or the headers of answers meant for
// the client that asked only.
enum class HeaderPolicy { crossOrigin, privateAnswer };

// One route of the server: the path it answers (the whole path, a path with "{name}" segments that
// stand for any one segment, or every path under a prefix), the methods it takes, what it does with
// a request body, the right a caller must hold and the headers its answers carry.
struct Route {
    using Handler = std::function<RouteAnswer(const RouteRequest &)>;

    QString path{};
    bool prefix = false;
    // None: open to anyone (the displays' page and status). Otherwise the caller must be allowed
    // this before the handler runs; the commands route checks each command's own right instead.
    std::optional<models::CommandRight> right{};
    // Empty: every method.
    QList<QByteArray> methods{};
    // A request of another method gets 405 with the allowed methods, rather than falling through
    // to the routes after this one (and at last to 404).
    bool refusesOtherMethods = false;
    // Whether the route reads a body, and how large it may be. A route without a body has one
    // announced with Content-Length read and dropped (within the request cap) and refuses any other
    // transfer coding by closing the connection; a route with a body answers 411 to a body without
    // Content-Length and 413 to one past its cap, before the body is read.
    bool takesBody = false;
    qint64 maxBodyBytes = 0;
    // On answers and on preflights.
    HeaderPolicy headers = HeaderPolicy::crossOrigin;
    Handler handler{};

    [[nodiscard]] bool matchesPath(const QString &requestPath) const;
    [[nodiscard]] bool takesMethod(const QByteArray &method) const;
    // The methods it takes; one that takes every method (the hosted files) names the reading ones.
    [[nodiscard]] QList<QByteArray> namedMethods() const;
};

// A route of the API answered for the caller alone: its methods only (405 to others), a body up
// to maxBodyBytes when above 0 (none otherwise), the right it needs (none: open to all).
[[nodiscard]] Route privateRoute(const char *path, QList<QByteArray> methods,
                                 std::optional<models::CommandRight> right, qint64 maxBodyBytes,
                                 Route::Handler handler);

// The routes in the order they are tried; the first whose path and method match answers.
class RouteTable {
public:
    void add(Route route) { _routes.push_back(std::move(route)); }
    void clear() { _routes.clear(); }

    // The route answering the request; null when none does.
    [[nodiscard]] const Route *find(const QString &path, const QByteArray &method) const;
    // The first route of the path, whatever the method (for preflights and body rules).
    [[nodiscard]] const Route *findPath(const QString &path) const;
    // The methods of every route of the path, in the order of the routes; a prefix route counts
    // only for paths no other route answers.
    [[nodiscard]] QList<QByteArray> methodsOf(const QString &path) const;
    // The routes in the order they are tried.
    [[nodiscard]] const std::vector<Route> &routes() const { return _routes; }
    // Every method some route takes, in the order of the routes (a route that takes every method
    // counts for the reading ones).
    [[nodiscard]] QList<QByteArray> methods() const;

private:
    std::vector<Route> _routes;
};

} // namespace chronel::services
