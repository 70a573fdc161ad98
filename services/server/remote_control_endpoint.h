#pragma once

#include "models/clock.h"
#include "models/json_read.h"
#include "models/remote/session_role.h"
#include "services/remote/sender_rate_limiter.h"
#include "services/server/http_reply.h"
#include "services/server/remote_access.h"
#include "services/server/server_limits.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace chronel::services {

struct HttpRequest;

// Who an admitted request comes from: the token (every right), or a browser session and its role.
struct RemoteCaller {
    std::optional<QString> sessionId{};
    models::SessionRole role{models::SessionRole::regie};
};

// The server's side of remote control, for both of its transports: the switch, the token, the
// limits per sender, the reading of a command and its handing over to the engine. Each check
// answers as an HTTP status with a sentence for the client. The order: switch off 403, sender
// blocked after failed authentications 429, token missing 401, token wrong 401 (counted as a failure),
// too many commands 429, bad command 400, unknown timer 404. Lives on the main thread.
class RemoteControlEndpoint {
public:
    struct Refusal {
        int status = 400;
        std::string error{};
        // For 429: when the sender may try again.
        int retryAfterSeconds = 0;
    };
    // Nothing when the command was applied.
    using Result = std::optional<Refusal>;
    using Caller = RemoteCaller;

    // The clock is not owned and must outlive the endpoint.
    RemoteControlEndpoint(const models::Clock &clock, const ServerLimits &limits);

    void setAccess(RemoteAccess access) { _access = std::move(access); }
    [[nodiscard]] bool isEnabled() const { return _access.isComplete() && _access.enabled(); }

    // The switch, the failed-authentication limit and the token, in this order; with no token and
    // a session (the WebSocket's handshake carried its cookie), the session if it still holds.
    // caller becomes who authenticated.
    [[nodiscard]] Result authenticate(const QString &sender, const std::optional<QString> &token,
                                      const std::optional<QString> &sessionId = std::nullopt,
                                      Caller *caller = nullptr);
    // An authenticated sender's command: the switch, the caller's right to it, the command rate,
    // then the command itself.
    [[nodiscard]] Result run(const QString &sender, std::string_view name, const models::Json &arguments,
                             const Caller &caller = {});
    // The session whose cookie the request carries, when a page of this server sent it (for a
    // WebSocket's handshake); none otherwise.
    [[nodiscard]] std::optional<QString> sessionOf(const HttpRequest &request) const;

    [[nodiscard]] SessionStore *sessions() const { return _access.sessions; }
    [[nodiscard]] PairingCodes *pairings() const { return _access.pairings; }
    // The failed-authentication limit, for the pairing exchange; null without access.
    [[nodiscard]] AuthRateLimiter *authFailures() const { return _access.authFailures; }

    // POST /api/v1/<name> with the token in "Authorization: Bearer" (or, for senders that cannot
    // set a header, in the query's "token") and the arguments as the body's JSON object.
    [[nodiscard]] Result runHttp(const QString &sender, const HttpRequest &request, std::string_view name);

    // A request of the show API that needs the right: the switch, the failed-authentication limit
    // and the token or the session cookie, for a session the Origin of a change and its role's
    // rights, then for a change the command rate. The token holds every right.
    [[nodiscard]] Result admitHttp(const QString &sender, const HttpRequest &request,
                                   models::CommandRight right, Caller *caller = nullptr);
    // The same checks from the head alone, for a request whose body is larger than a command's: a
    // caller without the right is refused before its upload is read. The command rate is left to
    // admitHttp, which the handler still runs.
    [[nodiscard]] Result admitHead(const QString &sender, const HttpRequest &request,
                                   models::CommandRight right);
    // Hands an admitted edit to the engine: 404 for an unknown timer, 400 for a value refused, 412
    // for an item changed since the edit's revision, 500 when the change could not be saved.
    [[nodiscard]] Result edit(const models::ShowCommand &command);
    // The timecode listeners as they stand; none without an engine side that holds them.
    [[nodiscard]] std::optional<models::TimeCodeStatus> timecode() const {
        return _access.timecode ? std::optional<models::TimeCodeStatus>(_access.timecode()) : std::nullopt;
    }

    // The body's JSON object (an empty body reads as an empty object), or the 400 refusing it.
    [[nodiscard]] static std::variant<models::Json, Refusal> jsonBody(const HttpRequest &request);

    // The body's JSON, compact, as the API's answers carry it.
    [[nodiscard]] static HttpReply jsonReply(int status, const models::Json &body);
    // {"error": "..."} as the answers of the control routes write it.
    [[nodiscard]] static QByteArray errorBody(const std::string &error);
    // The answer of a refusal: its status and error body, with WWW-Authenticate on 401 and
    // Retry-After on 429.
    [[nodiscard]] static HttpReply refusalReply(const Refusal &refusal);

private:
    [[nodiscard]] Result _authenticate(const QString &sender, const std::optional<QString> &token);
    // The token, or else the session cookie, of the request.
    [[nodiscard]] std::variant<Caller, Refusal> _identify(const QString &sender, const HttpRequest &request);
    // A session's request: a change only from this server's pages, and the role's right.
    [[nodiscard]] Result _allow(const QString &sender, const HttpRequest &request, const Caller &caller,
                                models::CommandRight right);
    [[nodiscard]] Result _run(const QString &sender, std::string_view name, const models::Json &arguments,
                              const Caller &caller);
    [[nodiscard]] Result _runHttp(const QString &sender, const HttpRequest &request, std::string_view name);
    // The command rate of the sender.
    [[nodiscard]] Result _admitCommand(const QString &sender);
    // Tells the access's refused callback, when there is one, of a refusal; gives result back.
    Result _report(const QString &transport, const QString &sender, Result result) const;

    RemoteAccess _access;
    SenderRateLimiter _commandRate;
};

} // namespace chronel::services
