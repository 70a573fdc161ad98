/*
 * Reads and writes the session cookie as text, and judges requests by their method and headers
 * alone. No session is looked up here, so the identifier returned is still unchecked.
 */
#include "services/server/browser_credentials.h"

namespace chronel::services::browser_credentials {

std::optional<QString> sessionCookie(const HttpRequest &request) {
    const QByteArray header = request.value("cookie");
    const QByteArray prefix = QByteArray(cookieName) + '=';
    // Several Cookie headers read as one, joined by ", ".
    for (const QByteArray &part : header.split(';')) {
        for (const QByteArray &item : part.split(',')) {
            const QByteArray cookie = item.trimmed();
            // The prefix ends with the equals sign, so chronel_session2=x does not match. The
            // first match wins, even with an empty value.
            if (cookie.startsWith(prefix)) {
                return QString::fromLatin1(cookie.mid(prefix.size()));
            }
        }
    }
    return std::nullopt;
}

QByteArray setCookieValue(const QString &secret) {
    return QByteArray(cookieName) + '=' + secret.toLatin1() +
           "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(cookieMaxAgeSeconds);
}

bool comesFromOwnOrigin(const HttpRequest &request) {
    const QByteArray origin = request.value("origin").trimmed();
    const QByteArray host = request.value("host").trimmed();
    return !host.isEmpty() && origin.compare("http://" + host, Qt::CaseInsensitive) == 0;
}

bool changesState(const HttpRequest &request) {
    return request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS";
}

} // namespace chronel::services::browser_credentials
