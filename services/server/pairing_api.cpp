/*
 * Serves the HTTP routes that turn a role into an expiring code, the code into a session cookie,
 * and list or revoke the sessions so opened. addRoutes binds each path to a private handler, and
 * the handlers keep no state of their own: codes and sessions live in the stores reached through
 * the endpoint. The exchange of a code is registered without a right and makes its own checks,
 * while the other routes ask for the access right. Either store may be null, and each handler has
 * an answer for that.
 */
#include "services/server/pairing_api.h"

#include "models/json_read.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/remote/session_store.h"
#include "services/server/browser_credentials.h"

#include <QDateTime>

namespace chronel::services {

namespace {

using models::Json;
using Refusal = RemoteControlEndpoint::Refusal;

// Times are written in UTC with milliseconds, whatever the server's zone: 0 gives
// 1970-01-01T00:00:00.000Z.
std::string isoTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Shared by the list and the pairing answer. The session's secret is not among the fields, so
// _pair hands it over in the cookie alone.
Json sessionJson(const BrowserSession &session) {
    return {{"id", session.id.toStdString()},
            {"role", std::string(models::sessionRoleName(session.role))},
            {"name", session.name.toStdString()},
            {"address", session.address.toStdString()},
            {"created_at", isoTime(session.createdMs)},
            {"last_contact", isoTime(session.lastContactMs)}};
}

// A missing field and one of another type look the same to the caller: {"code": 1234} is refused
// just as {} is. The body must be an object, which jsonBody ensures.
std::optional<std::string> textField(const Json &body, const char *key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? std::optional(found->get<std::string>())
                                                     : std::nullopt;
}

} // namespace

void PairingApi::addRoutes(RouteTable &routes) {
    // A route that takes no body is registered with a limit of 0 bytes, the others with
    // maxBodyBytes.
    const auto add = [&](const char *path, QList<QByteArray> methods,
                         std::optional<models::CommandRight> right, bool body, Route::Handler handler) {
        routes.add(
            privateRoute(path, std::move(methods), right, body ? maxBodyBytes : 0, std::move(handler)));
    };
    using models::CommandRight;
    add("/api/v1/pairings", {"POST"}, CommandRight::access, true,
        [this](const RouteRequest &request) { return _createPairing(request); });
    // Open: the code is the credential; the handler counts its failures.
    add("/api/v1/pair", {"POST"}, std::nullopt, true,
        [this](const RouteRequest &request) { return _pair(request); });
    add("/api/v1/sessions", {"GET", "HEAD"}, CommandRight::access, false,
        [this](const RouteRequest &) { return _sessions(); });
    add("/api/v1/sessions", {"DELETE"}, CommandRight::access, false,
        [this](const RouteRequest &) { return _revokeAll(); });
    add("/api/v1/sessions/{id}", {"DELETE"}, CommandRight::access, false,
        [this](const RouteRequest &request) { return _revoke(request); });
}

HttpReply PairingApi::_createPairing(const RouteRequest &request) {
    if (_remote.pairings() == nullptr) {
        return RemoteControlEndpoint::refusalReply({403, "pairing unavailable"});
    }
    const std::variant<Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
    if (const auto *refused = std::get_if<Refusal>(&body)) {
        return RemoteControlEndpoint::refusalReply(*refused);
    }
    const std::optional<std::string> roleName = textField(std::get<Json>(body), "role");
    const std::optional<models::SessionRole> role =
        roleName ? models::parseSessionRole(*roleName) : std::nullopt;
    // A missing role, one that is not text and an unknown one all end here. So does an empty body,
    // which jsonBody reads as {}.
    if (!role) {
        return RemoteControlEndpoint::refusalReply({400, "role: expected regie, plateau or lecture"});
    }
    const PairingCodes::Pairing pairing = _remote.pairings()->issue(*role);
    // The address is the one the caller itself used to reach the server, taken from its Host
    // header. The code follows the #, a part of a URL that browsers do not send, so opening the
    // link does not put the code in the request line.
    const std::string url =
        "http://" + request.http.value("host").toStdString() + "/pair#" + pairing.code.toStdString();
    return RemoteControlEndpoint::jsonReply(201, {{"code", pairing.code.toStdString()},
                                                  {"url", url},
                                                  {"role", std::string(models::sessionRoleName(*role))},
                                                  {"expires_at", isoTime(pairing.expiresAtMs)}});
}

HttpReply PairingApi::_pair(const RouteRequest &request) {
    const QString sender = SenderRateLimiter::senderKey(request.peer);
    AuthRateLimiter *failures = _remote.authFailures();
    if (!_remote.isEnabled() || _remote.pairings() == nullptr || _remote.sessions() == nullptr) {
        return RemoteControlEndpoint::refusalReply({403, "remote control disabled"});
    }
    // Asked before the code is looked at: a blocked sender is refused even with a right code, and
    // that code stays unspent.
    if (failures->isBlocked(sender)) {
        return RemoteControlEndpoint::refusalReply(
            {429, "too many failed authentications; try again in a minute", 60});
    }
    // A page of another site must not pair this browser to a session of its choosing.
    if (!browser_credentials::comesFromOwnOrigin(request.http)) {
        return RemoteControlEndpoint::refusalReply({403, "origin: pairing is done from this server's pages"});
    }
    const std::variant<Json, Refusal> body = RemoteControlEndpoint::jsonBody(request.http);
    if (const auto *refused = std::get_if<Refusal>(&body)) {
        return RemoteControlEndpoint::refusalReply(*refused);
    }
    const std::optional<std::string> code = textField(std::get<Json>(body), "code");
    if (!code) {
        return RemoteControlEndpoint::refusalReply({400, "code: expected the pairing code as a text"});
    }
    // This spends the code, so the checks that can refuse the request for another reason come
    // before it.
    const std::optional<models::SessionRole> role = _remote.pairings()->redeem(QString::fromStdString(*code));
    if (!role) {
        // Only a code that fails to redeem counts as a failed authentication; a malformed body or
        // a missing code has returned before this.
        failures->recordFailure(sender);
        return RemoteControlEndpoint::refusalReply({403, "code: unknown, already used or expired"});
    }
    // The name is optional: when missing or not text it becomes empty rather than failing, as the
    // code is already spent by now.
    const QString name = QString::fromStdString(textField(std::get<Json>(body), "name").value_or(""));
    const SessionStore::Opened opened = _remote.sessions()->open(*role, name, sender);
    HttpReply reply = RemoteControlEndpoint::jsonReply(201, sessionJson(opened.session));
    reply.setHeader("Set-Cookie", browser_credentials::setCookieValue(opened.secret));
    return reply;
}

HttpReply PairingApi::_sessions() const {
    Json list = Json::array();
    // Without a session store the answer is an empty list, not an error.
    if (const SessionStore *store = _remote.sessions()) {
        for (const BrowserSession &session : store->sessions()) {
            list.push_back(sessionJson(session));
        }
    }
    return RemoteControlEndpoint::jsonReply(200, {{"sessions", list}});
}

HttpReply PairingApi::_revoke(const RouteRequest &request) {
    // The path starts with a slash, so "/api/v1/sessions/abc" splits into "", "api", "v1",
    // "sessions", "abc" and the id has index 4. value() gives an empty string when there is no
    // such part.
    const QString id = request.http.url.path().split(QLatin1Char('/')).value(4);
    if (_remote.sessions() == nullptr || !_remote.sessions()->revoke(id)) {
        return RemoteControlEndpoint::refusalReply({404, "session: no session with this id"});
    }
    return {.status = 204};
}

HttpReply PairingApi::_revokeAll() {
    const int revoked = _remote.sessions() != nullptr ? _remote.sessions()->revokeAll() : 0;
    return RemoteControlEndpoint::jsonReply(200, {{"revoked", revoked}});
}

} // namespace chronel::services
