/*
 * Matches request paths and methods against a list of routes, in the order they were added. Each
 * lookup by path first asks whether a route other than a prefix knows the path, and if so leaves
 * the prefix routes out, whatever the method. A wrong method on such a path therefore finds
 * nothing in find, and findPath and methodsOf then supply what a 405 needs.
 */
#include "services/server/route_table.h"

#include <algorithm>

namespace chronel::services {

bool Route::matchesPath(const QString &requestPath) const {
    // A plain text comparison that ignores segment borders: a prefix without its closing slash
    // would also match longer names.
    if (prefix) {
        return requestPath.startsWith(path);
    }
    if (!path.contains(QLatin1Char('{'))) {
        return requestPath == path;
    }
    // Empty parts are kept by the split. "/a/{id}" has the parts "", "a" and "{id}", so "/a/7"
    // matches, "/a/7/" fails with four parts, and "/a/" fails because its third part is empty.
    const QStringList want = path.split(QLatin1Char('/'));
    const QStringList have = requestPath.split(QLatin1Char('/'));
    if (want.size() != have.size()) {
        return false;
    }
    for (qsizetype i = 0; i < want.size(); ++i) {
        const bool any = want[i].startsWith(QLatin1Char('{'));
        if (any ? have[i].isEmpty() : want[i] != have[i]) {
            return false;
        }
    }
    return true;
}

bool Route::takesMethod(const QByteArray &method) const {
    return methods.isEmpty() || methods.contains(method);
}

QList<QByteArray> Route::namedMethods() const {
    return methods.isEmpty() ? QList<QByteArray>{"GET", "HEAD"} : methods;
}

namespace {

// Whether a route other than a prefix answers the path: the prefix routes then stand aside.
bool hasOwnRoute(const std::vector<Route> &routes, const QString &path) {
    return std::any_of(routes.begin(), routes.end(),
                       [&](const Route &route) { return !route.prefix && route.matchesPath(path); });
}

} // namespace

Route privateRoute(const char *path, QList<QByteArray> methods, std::optional<models::CommandRight> right,
                   qint64 maxBodyBytes, Route::Handler handler) {
    return {.path = QString::fromLatin1(path),
            .right = right,
            .methods = std::move(methods),
            .refusesOtherMethods = true,
            .takesBody = maxBodyBytes > 0,
            .maxBodyBytes = maxBodyBytes,
            .headers = HeaderPolicy::privateAnswer,
            .handler = std::move(handler)};
}

const Route *RouteTable::find(const QString &path, const QByteArray &method) const {
    const bool own = hasOwnRoute(_routes, path);
    const auto it = std::find_if(_routes.begin(), _routes.end(), [&](const Route &route) {
        return (!own || !route.prefix) && route.matchesPath(path) && route.takesMethod(method);
    });
    // The pointer aims into the vector, so adding or clearing routes can leave it dangling; use it
    // before the table changes.
    return it == _routes.end() ? nullptr : &*it;
}

const Route *RouteTable::findPath(const QString &path) const {
    const bool own = hasOwnRoute(_routes, path);
    const auto it = std::find_if(_routes.begin(), _routes.end(), [&](const Route &route) {
        return (!own || !route.prefix) && route.matchesPath(path);
    });
    return it == _routes.end() ? nullptr : &*it;
}

namespace {

void appendNew(QList<QByteArray> &all, const QList<QByteArray> &methods) {
    for (const QByteArray &method : methods) {
        if (!all.contains(method)) {
            all.append(method);
        }
    }
}

} // namespace

QList<QByteArray> RouteTable::methodsOf(const QString &path) const {
    const bool own = hasOwnRoute(_routes, path);
    QList<QByteArray> all;
    for (const Route &route : _routes) {
        if ((!own || !route.prefix) && route.matchesPath(path)) {
            // Methods shared by several routes of the path are listed once: GET, HEAD followed by
            // POST, GET gives GET, HEAD, POST.
            appendNew(all, route.namedMethods());
        }
    }
    return all;
}

QList<QByteArray> RouteTable::methods() const {
    QList<QByteArray> all;
    for (const Route &route : _routes) {
        appendNew(all, route.namedMethods());
    }
    return all;
}

} // namespace chronel::services
