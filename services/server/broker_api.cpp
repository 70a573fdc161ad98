/*
 * Puts the broker's settings and status behind one HTTP path, with one route for reading and one
 * for changing. The handlers consult the BrokerControl only when a request arrives, and both
 * refuse with 503 unless it holds its two functions. An accepted change ends in the same answer as
 * a read.
 */
#include "services/server/broker_api.h"

#include "services/server/remote_control_endpoint.h"

#include <variant>

namespace chronel::services {

namespace {

using Refusal = RemoteControlEndpoint::Refusal;

const Refusal unavailable{503, "broker: unavailable"};

} // namespace

// The handlers capture this, so the object must outlive the routes it adds.
void BrokerApi::addRoutes(RouteTable &routes) {
    const auto add = [&](QList<QByteArray> methods, bool body, Route::Handler handler) {
        routes.add({.path = QStringLiteral("/api/v1/broker"),
                    .right = models::CommandRight::settings,
                    .methods = std::move(methods),
                    .refusesOtherMethods = true,
                    .takesBody = body,
                    .maxBodyBytes = body ? maxBodyBytes : 0,
                    .headers = HeaderPolicy::privateAnswer,
                    .handler = std::move(handler)});
    };
    add({"GET", "HEAD"}, false, [this](const RouteRequest &) { return _status(); });
    add({"PATCH"}, true, [this](const RouteRequest &request) { return _change(request); });
}

HttpReply BrokerApi::_status() const {
    // Calling an empty std::function throws, hence the check first; a missing change function
    // alone is enough to refuse a read.
    if (!_control.isComplete()) {
        return RemoteControlEndpoint::refusalReply(unavailable);
    }
    return {.status = 200,
            .contentType = "application/json",
            .body = QByteArray::fromStdString(models::dumpCompact(_control.status()))};
}

HttpReply BrokerApi::_change(const RouteRequest &request) {
    if (!_control.isComplete()) {
        return RemoteControlEndpoint::refusalReply(unavailable);
    }
    const std::variant<models::Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
    if (const auto *fault = std::get_if<Refusal>(&body)) {
        return RemoteControlEndpoint::refusalReply(*fault);
    }
    // A returned sentence means refusal and becomes the 400's text; nullopt means the change was
    // taken.
    if (const std::optional<std::string> problem = _control.change(std::get<models::Json>(body))) {
        return RemoteControlEndpoint::refusalReply({400, *problem});
    }
    // Asked for after the change, so the client gets the settings as they now stand.
    return _status();
}

} // namespace chronel::services
