#pragma once

#include "services/server/http_reply.h"
#include "services/server/route_table.h"

#include <QByteArray>
#include <QList>

namespace chronel::services {

// The methods as Allow and Access-Control-Allow-Methods name them: these and OPTIONS.
[[nodiscard]] QByteArray methodList(const QList<QByteArray> &methods);

// Sets the headers of the route's policy on its answer, replacing the handler's own; a path no
// route knows is answered as the open routes are.
void applyHeaderPolicy(const Route *route, HttpReply &reply);

// The answer to OPTIONS: the methods the route takes, with the preflight headers when its policy
// is open to every origin. A path no route knows, or "*", is offered the server's methods.
[[nodiscard]] HttpReply preflightReply(const Route *route, const QList<QByteArray> &serverMethods,
                                       bool wholeServer);

} // namespace chronel::services
