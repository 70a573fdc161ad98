#pragma once

#include "services/server/http_reply.h"
#include "services/server/http_request.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace chronel::services {

// What a route handler knows of the request: the request itself and who sent it.
struct RouteRequest {
    const HttpRequest &http;
    QHostAddress peer{};
};

// One route of the server: the path it answers (the whole path, or every path under a prefix),
// the methods it takes, what it does with a request body, and whether its answers carry the open
// cross-origin headers of the viewer routes. An answer of status 101 asks for a WebSocket upgrade.
struct Route {
    using Handler = std::function<HttpReply(const RouteRequest &)>;

    QString path{};
    bool prefix = false;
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
    // The viewer's open cross-origin headers ("*"), on answers and on preflights; without them the
    // route's answers are for same-origin or non-browser clients only.
    bool crossOrigin = true;
    Handler handler{};

    [[nodiscard]] bool matchesPath(const QString &requestPath) const;
    [[nodiscard]] bool takesMethod(const QByteArray &method) const;
};

// The routes in the order they are tried; the first whose path and method match answers.
class RouteTable {
public:
    void add(Route route) { _routes.push_back(std::move(route)); }
    void clear() { _routes.clear(); }

    // The route answering the request; null when none does.
    [[nodiscard]] const Route *find(const QString &path, const QByteArray &method) const;
    // The first route of the path, whatever the method (for preflights and body rules).
    [[nodiscard]] const Route *findPath(const QString &path) const;

private:
    std::vector<Route> _routes;
};

} // namespace chronel::services
