/*
 * Turns a route's header policy into response headers, once for ordinary answers and once for
 * OPTIONS. Both ways branch on the same test, in which a null route counts as open, so a 404 for
 * an unknown path still carries the cross-origin headers.
 */
#include "services/server/route_policy.h"

namespace chronel::services {

namespace {

bool isOpen(const Route *route) {
    return route == nullptr || route->headers == HeaderPolicy::crossOrigin;
}

} // namespace

QByteArray methodList(const QList<QByteArray> &methods) {
    // OPTIONS is appended without a look for duplicates, so the input must not hold it already:
    // GET and HEAD give "GET, HEAD, OPTIONS".
    return (methods + QList<QByteArray>{"OPTIONS"}).join(", ");
}

void applyHeaderPolicy(const Route *route, HttpReply &reply) {
    if (!isOpen(route)) {
        reply.setHeader("Cache-Control", "no-store");
        return;
    }
    // A wildcard origin never goes with credentials: browsers refuse the pair.
    reply.setHeader("Access-Control-Allow-Origin", "*");
    reply.setHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    reply.setHeader("Pragma", "no-cache");
    reply.setHeader("Expires", "0");
}

HttpReply preflightReply(const Route *route, const QList<QByteArray> &serverMethods, bool wholeServer) {
    const QByteArray methods = methodList(route != nullptr ? route->namedMethods() : serverMethods);
    HttpReply reply{.status = 200};
    if (!isOpen(route)) {
        reply.setHeader("Allow", methods);
        reply.setHeader("Cache-Control", "no-store");
        return reply;
    }
    reply.setHeader("Access-Control-Allow-Origin", "*");
    reply.setHeader("Access-Control-Allow-Methods", methods);
    reply.setHeader("Access-Control-Allow-Headers", "Content-Type, User-Agent, Origin, X-Requested-With");
    reply.setHeader("Access-Control-Max-Age", "86400");
    // An unknown path gets no Allow header, though Access-Control-Allow-Methods above still lists
    // the server's methods.
    if (route != nullptr || wholeServer) {
        reply.setHeader("Allow", methods);
    }
    return reply;
}

} // namespace chronel::services
