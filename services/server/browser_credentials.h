#pragma once

#include "services/server/http_request.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace chronel::services {

// How a browser session travels: the cookie the pairing sets, and the Origin rule that keeps other
// sites' pages from acting with it.
namespace browser_credentials {

inline constexpr char cookieName[] = "chronel_session";
// A year: the operator revokes sessions; the browser need not forget them.
inline constexpr int cookieMaxAgeSeconds = 365 * 24 * 3600;

// The session identifier the request's cookie holds, or none.
[[nodiscard]] std::optional<QString> sessionCookie(const HttpRequest &request);
// Set-Cookie's value for a new session: HttpOnly (no script reads it), SameSite=Strict (no other
// site's page sends it), for the whole server.
[[nodiscard]] QByteArray setCookieValue(const QString &secret);
// Whether the request's Origin is this server as the request names it (its Host): a page of this
// server sent it. A request with no Origin is not.
[[nodiscard]] bool comesFromOwnOrigin(const HttpRequest &request);
// A request that may change something: every method but GET, HEAD and OPTIONS.
[[nodiscard]] bool changesState(const HttpRequest &request);

} // namespace browser_credentials

} // namespace chronel::services
