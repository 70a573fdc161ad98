/*
 * Decides whether a remote request may act and passes accepted commands and edits to the callbacks
 * in _access. Over HTTP, _identify turns a token or a session cookie into a Caller, _allow judges
 * that caller's origin and right, and _run carries out a named command; over WebSocket,
 * authenticate fills the Caller that run needs later. An empty Result means yes, a filled one
 * holds the status and text of the refusal. The inner steps only return a refusal, and the public
 * method around them reports it, so that it is told once.
 */
#include "services/server/remote_control_endpoint.h"

#include "models/commands/command_table.h"
#include "models/exchange/utf8.h"
#include "services/remote/auth_rate_limiter.h"
#include "services/remote/remote_token_store.h"
#include "services/remote/session_store.h"
#include "services/server/browser_credentials.h"
#include "services/server/http_request.h"

#include <QUrlQuery>

#include <variant>

namespace chronel::services {

namespace {

using Refusal = RemoteControlEndpoint::Refusal;

// Nothing presented gives nullopt, which _authenticate does not count as a failure. A header of
// another scheme gives a token that is present but null, so it is compared like any other. Once
// there is an Authorization header, the query is not looked at.
std::optional<QString> presentedToken(const HttpRequest &request) {
    const QByteArray authorization = request.value("authorization").trimmed();
    if (!authorization.isEmpty()) {
        // In "Bearer abc" the space is at 6: the first 6 characters are the scheme, compared
        // without case, and the token starts at 7.
        const qsizetype space = authorization.indexOf(' ');
        if (space < 0 || authorization.left(space).compare("Bearer", Qt::CaseInsensitive) != 0) {
            return QString();
        }
        return QString::fromLatin1(authorization.mid(space + 1).trimmed());
    }
    const QUrlQuery query(request.url);
    if (query.hasQueryItem(QStringLiteral("token"))) {
        return query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    }
    return std::nullopt;
}

} // namespace

// Both transports draw on this one limiter through _admitCommand, so the commands of one sender
// key share a limit over 1000 ms however they arrive.
RemoteControlEndpoint::RemoteControlEndpoint(const models::Clock &clock, const ServerLimits &limits)
    : _commandRate(clock,
                   {.limit = limits.maxRemoteCommandsPerSecond, .windowMs = 1'000, .maxSenders = 1024}) {}

QByteArray RemoteControlEndpoint::errorBody(const std::string &error) {
    return QByteArray::fromStdString(models::dumpCompact(models::Json{{"error", error}}));
}

HttpReply RemoteControlEndpoint::jsonReply(int status, const models::Json &body) {
    return {.status = status,
            .contentType = "application/json",
            .body = QByteArray::fromStdString(models::dumpCompact(body))};
}

HttpReply RemoteControlEndpoint::refusalReply(const Refusal &refusal) {
    HttpReply reply{
        .status = refusal.status, .contentType = "application/json", .body = errorBody(refusal.error)};
    // HTTP requires a 401 to name the scheme that would be accepted.
    if (refusal.status == 401) {
        reply.setHeader("WWW-Authenticate", "Bearer");
    }
    // Zero means that waiting would not help, and no header is sent. Blocked senders are given 60
    // seconds, too many commands 1.
    if (refusal.retryAfterSeconds > 0) {
        reply.setHeader("Retry-After", QByteArray::number(refusal.retryAfterSeconds));
    }
    return reply;
}

// Hands the result back unchanged, so a caller can report and return in one step. A success, or an
// unset callback, reports nothing.
RemoteControlEndpoint::Result RemoteControlEndpoint::_report(const QString &transport, const QString &sender,
                                                             Result result) const {
    if (result && _access.refused) {
        _access.refused(transport, sender, result->status, result->error);
    }
    return result;
}

RemoteControlEndpoint::Result RemoteControlEndpoint::authenticate(const QString &sender,
                                                                  const std::optional<QString> &token,
                                                                  const std::optional<QString> &sessionId,
                                                                  Caller *caller) {
    // A token goes before a session. With the switch off or no session store, a session falls
    // through to _authenticate, which refuses it for want of a token if nothing else.
    if (!token && sessionId && isEnabled() && _access.sessions) {
        const BrowserSession *session = _access.sessions->findById(*sessionId);
        // The session is looked up afresh at each call, so one revoked in the meantime is refused.
        // Unlike an unknown cookie in _identify, this is not recorded as a failure.
        if (session == nullptr) {
            return _report(QStringLiteral("WebSocket"), sender, Refusal{401, "session revoked"});
        }
        // The session is read again after this call, so touch must leave it in place.
        _access.sessions->touch(session->id, sender);
        if (caller != nullptr) {
            *caller = {.sessionId = session->id, .role = session->role};
        }
        return std::nullopt;
    }
    Result refused = _authenticate(sender, token);
    // A default Caller, without a session id, stands for the holder of the token; _allow relies on
    // this.
    if (!refused && caller != nullptr) {
        *caller = {};
    }
    return _report(QStringLiteral("WebSocket"), sender, std::move(refused));
}

// Needs a caller that authenticate has filled: from here on only the switch, the role, the rate
// and the command itself are judged.
RemoteControlEndpoint::Result RemoteControlEndpoint::run(const QString &sender, std::string_view name,
                                                         const models::Json &arguments,
                                                         const Caller &caller) {
    return _report(QStringLiteral("WebSocket"), sender, _run(sender, name, arguments, caller));
}

// Gives the session's id, not the secret from the cookie. The origin is checked because a browser
// may attach the cookie to requests started by another site's page. No failure is recorded here,
// and the switch is left to authenticate.
std::optional<QString> RemoteControlEndpoint::sessionOf(const HttpRequest &request) const {
    const std::optional<QString> cookie = browser_credentials::sessionCookie(request);
    if (!cookie || _access.sessions == nullptr || !browser_credentials::comesFromOwnOrigin(request)) {
        return std::nullopt;
    }
    const BrowserSession *session = _access.sessions->find(*cookie);
    return session != nullptr ? std::optional(session->id) : std::nullopt;
}

std::variant<RemoteControlEndpoint::Caller, Refusal>
RemoteControlEndpoint::_identify(const QString &sender, const HttpRequest &request) {
    const std::optional<QString> token = presentedToken(request);
    const std::optional<QString> cookie = browser_credentials::sessionCookie(request);
    // A presented token decides alone: a wrong one is refused even if a valid cookie came with it.
    // A request with neither also goes this way and gets the answer for a missing token.
    if (token || !cookie || _access.sessions == nullptr) {
        if (Result refused = _authenticate(sender, token)) {
            return *refused;
        }
        return Caller{};
    }
    // The cookie's way keeps the order of _authenticate: the switch, then the block, then the
    // credential.
    if (!isEnabled()) {
        return Refusal{403, "remote control disabled"};
    }
    if (_access.authFailures->isBlocked(sender)) {
        return Refusal{429, "too many failed authentications; try again in a minute", 60};
    }
    const BrowserSession *session = _access.sessions->find(*cookie);
    if (session == nullptr) {
        // The cookie is a secret that could be guessed, so an unknown one counts as a failure,
        // just as a wrong token does.
        _access.authFailures->recordFailure(sender);
        return Refusal{401, "invalid or revoked session"};
    }
    return Caller{.sessionId = session->id, .role = session->role};
}

RemoteControlEndpoint::Result RemoteControlEndpoint::_allow(const QString &sender, const HttpRequest &request,
                                                            const Caller &caller,
                                                            models::CommandRight right) {
    // The token's holder skips the origin and role checks: a browser does not add a token by
    // itself, as it does a cookie.
    if (!caller.sessionId) {
        return std::nullopt;
    }
    if (browser_credentials::changesState(request) && !browser_credentials::comesFromOwnOrigin(request)) {
        return Refusal{403, "origin: a session's changes must come from this server's pages"};
    }
    if (!models::roleAllows(caller.role, right)) {
        return Refusal{403, "role " + std::string(models::sessionRoleName(caller.role)) +
                                ": not allowed to do this"};
    }
    // Reached only when both checks have passed, so a refused request leaves the session
    // untouched.
    _access.sessions->touch(*caller.sessionId, sender);
    return std::nullopt;
}

RemoteControlEndpoint::Result
RemoteControlEndpoint::runHttp(const QString &sender, const HttpRequest &request, std::string_view name) {
    return _report(QStringLiteral("HTTP"), sender, _runHttp(sender, request, name));
}

RemoteControlEndpoint::Result RemoteControlEndpoint::_authenticate(const QString &sender,
                                                                   const std::optional<QString> &token) {
    if (!isEnabled()) {
        return Refusal{403, "remote control disabled"};
    }
    // Asked before the token is compared: while blocked, a sender gets 429 even for the right
    // token and learns nothing from its guesses.
    if (_access.authFailures->isBlocked(sender)) {
        return Refusal{429, "too many failed authentications; try again in a minute", 60};
    }
    if (!token) {
        // Nothing presented is no guess: any web page the operator opens can send that to this
        // machine, and it must not lock the operator's own controllers out.
        _access.authFailures->logRefusal(sender);
        return Refusal{401, "missing token"};
    }
    if (!_access.tokens->matches(*token)) {
        _access.authFailures->recordFailure(sender);
        return Refusal{401, "invalid token"};
    }
    return std::nullopt;
}

RemoteControlEndpoint::Result RemoteControlEndpoint::_run(const QString &sender, std::string_view name,
                                                          const models::Json &arguments,
                                                          const Caller &caller) {
    // Asked again because a WebSocket command comes here without a new authentication; switching
    // remote control off thus stops connections already open.
    if (!isEnabled()) {
        return Refusal{403, "remote control disabled"};
    }
    // A name without a kind has no right to judge, so it goes on and is left to
    // parseRemoteCommand.
    if (const std::optional<models::ShowCommandKind> kind = models::remoteCommandKind(name);
        kind && !models::roleAllows(caller.role, models::commandRow(*kind).right)) {
        return Refusal{403, "role " + std::string(models::sessionRoleName(caller.role)) +
                                ": not allowed to " + std::string(name)};
    }
    // Counted after the role check and before the parsing: a command the role forbids uses up
    // nothing, one with bad arguments does.
    if (Result refused = _admitCommand(sender)) {
        return refused;
    }
    const auto parsed = models::parseRemoteCommand(name, arguments);
    if (const auto *error = std::get_if<models::RemoteCommandError>(&parsed)) {
        return Refusal{400, error->message};
    }
    const auto &command = std::get<models::RemoteCommand>(parsed);
    // UnknownTimer is the only outcome turned into a refusal; any other counts as success.
    if (_access.apply(command) == models::RemoteCommandOutcome::UnknownTimer) {
        return Refusal{404, models::unknownTimerReason(command)};
    }
    return std::nullopt;
}

// Records the command as it admits it, so it must be called once per command. The 1 is the
// Retry-After in seconds, matching the limiter's window of 1000 ms.
RemoteControlEndpoint::Result RemoteControlEndpoint::_admitCommand(const QString &sender) {
    if (!_commandRate.tryRecord(sender)) {
        return Refusal{
            429, "too many commands; at most " + std::to_string(_commandRate.options().limit) + " per second",
            1};
    }
    return std::nullopt;
}

std::variant<models::Json, Refusal> RemoteControlEndpoint::jsonBody(const HttpRequest &request) {
    // An empty or blank body stands for {}, so a command without arguments can be posted with no
    // body.
    if (request.body.trimmed().isEmpty()) {
        return models::Json::object();
    }
    const std::string_view body(request.body.constData(), static_cast<std::size_t>(request.body.size()));
    // Checked ahead of the parser so that bad text gets its own message rather than the one for
    // malformed JSON.
    if (models::findInvalidUtf8(body)) {
        return Refusal{400, "body: text is not valid UTF-8"};
    }
    models::Json arguments;
    try {
        arguments = models::parseJson(body);
    } catch (const models::JsonFormatError &) {
        return Refusal{400, "body: expected a JSON object"};
    }
    // Valid JSON such as [1] or 5 parses but is refused here, so callers can look up fields
    // without checking the type.
    if (!arguments.is_object()) {
        return Refusal{400, "body: expected a JSON object"};
    }
    return arguments;
}

RemoteControlEndpoint::Result RemoteControlEndpoint::admitHttp(const QString &sender,
                                                               const HttpRequest &request,
                                                               models::CommandRight right, Caller *caller) {
    const std::variant<Caller, Refusal> identified = _identify(sender, request);
    if (const auto *refused = std::get_if<Refusal>(&identified)) {
        return _report(QStringLiteral("HTTP"), sender, *refused);
    }
    const Caller &who = std::get<Caller>(identified);
    Result refused = _allow(sender, request, who, right);
    // Reads are free; every other right draws on the same rate as the commands.
    if (!refused && right != models::CommandRight::read) {
        refused = _admitCommand(sender);
    }
    // The caller is written only on success; after a refusal it keeps what it held.
    if (!refused && caller != nullptr) {
        *caller = who;
    }
    return _report(QStringLiteral("HTTP"), sender, std::move(refused));
}

// Makes the checks of admitHttp without drawing on the command rate, so a request that passes
// through both is counted once.
RemoteControlEndpoint::Result RemoteControlEndpoint::admitHead(const QString &sender,
                                                               const HttpRequest &request,
                                                               models::CommandRight right) {
    const std::variant<Caller, Refusal> identified = _identify(sender, request);
    if (const auto *refused = std::get_if<Refusal>(&identified)) {
        return _report(QStringLiteral("HTTP"), sender, *refused);
    }
    return _report(QStringLiteral("HTTP"), sender,
                   _allow(sender, request, std::get<Caller>(identified), right));
}

// Judges neither the caller nor the rate and reports nothing, so the request must have been
// admitted before, with the right the edit needs.
RemoteControlEndpoint::Result RemoteControlEndpoint::edit(const models::ShowCommand &command) {
    // isComplete() does not ask for the edit callback, so it is tested here by itself.
    if (!isEnabled() || !_access.edit) {
        return Refusal{403, "remote control disabled"};
    }
    const EditReply reply = _access.edit(command);
    switch (reply.outcome) {
    case models::CommandOutcome::Applied:
        break;
    case models::CommandOutcome::UnknownTimer:
        return Refusal{404, reply.reason};
    case models::CommandOutcome::Invalid:
        return Refusal{400, reply.reason};
    case models::CommandOutcome::Conflict:
        return Refusal{412, reply.reason};
    }
    // By now the change is applied: this 500 says that it was not saved, not that it was undone.
    if (reply.saveError) {
        return Refusal{500, "storage: " + *reply.saveError};
    }
    return std::nullopt;
}

RemoteControlEndpoint::Result
RemoteControlEndpoint::_runHttp(const QString &sender, const HttpRequest &request, std::string_view name) {
    const std::variant<Caller, Refusal> identified = _identify(sender, request);
    if (const auto *refused = std::get_if<Refusal>(&identified)) {
        return *refused;
    }
    const Caller &caller = std::get<Caller>(identified);
    // The command's own right is judged in _run, once its name is known to be one.
    if (Result refused = _allow(sender, request, caller, models::CommandRight::read)) {
        return refused;
    }
    // Read only once the sender is identified and allowed, so a stranger gets 401 rather than 400.
    // A malformed body returns before _run and uses up none of the command rate.
    const std::variant<models::Json, Refusal> arguments = jsonBody(request);
    if (const auto *refused = std::get_if<Refusal>(&arguments)) {
        return *refused;
    }
    return _run(sender, name, std::get<models::Json>(arguments), caller);
}

} // namespace chronel::services
