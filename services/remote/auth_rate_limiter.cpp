#include "services/remote/auth_rate_limiter.h"

#include "services/log.h"

namespace chronel::services {

AuthRateLimiter::AuthRateLimiter(const models::Clock &clock)
    : _failures(clock, {.limit = maxFailures, .windowMs = windowMs, .maxSenders = maxSenders}) {}

bool AuthRateLimiter::isBlocked(const QString &sender) const {
    return _failures.isBlocked(sender);
}

bool AuthRateLimiter::isBlocked(const QHostAddress &sender) const {
    return isBlocked(SenderRateLimiter::senderKey(sender));
}

void AuthRateLimiter::recordFailure(const QString &sender) {
    _failures.record(sender);
    logLine(lcRemote(),
            QStringLiteral("⚠️ Télécommande: authentification refusée pour %1").arg(sender));
    if (_failures.isBlocked(sender)) {
        logLine(lcRemote(),
                QStringLiteral("⛔ Télécommande: %1 bloqué pour une minute après %2 échecs d'authentification")
                    .arg(sender)
                    .arg(maxFailures));
    }
}

void AuthRateLimiter::recordFailure(const QHostAddress &sender) {
    recordFailure(SenderRateLimiter::senderKey(sender));
}

} // namespace chronel::services
