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
    QList<QByteArray> all;
    for (const Route &route : _routes) {
        if (route.matchesPath(path)) {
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
