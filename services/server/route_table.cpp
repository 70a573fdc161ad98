#include "services/server/route_table.h"

#include <algorithm>

namespace chronel::services {

bool Route::matchesPath(const QString &requestPath) const {
    return prefix ? requestPath.startsWith(path) : requestPath == path;
}

bool Route::takesMethod(const QByteArray &method) const {
    return methods.isEmpty() || methods.contains(method);
}

QList<QByteArray> Route::namedMethods() const {
    return methods.isEmpty() ? QList<QByteArray>{"GET", "HEAD"} : methods;
}

const Route *RouteTable::find(const QString &path, const QByteArray &method) const {
    const auto it = std::find_if(_routes.begin(), _routes.end(), [&](const Route &route) {
        return route.matchesPath(path) && route.takesMethod(method);
    });
    return it == _routes.end() ? nullptr : &*it;
}

const Route *RouteTable::findPath(const QString &path) const {
    const auto it = std::find_if(_routes.begin(), _routes.end(),
                                 [&](const Route &route) { return route.matchesPath(path); });
    return it == _routes.end() ? nullptr : &*it;
}

QList<QByteArray> RouteTable::methods() const {
    QList<QByteArray> all;
    for (const Route &route : _routes) {
        for (const QByteArray &method : route.namedMethods()) {
            if (!all.contains(method)) {
                all.append(method);
            }
        }
    }
    return all;
}

} // namespace chronel::services
