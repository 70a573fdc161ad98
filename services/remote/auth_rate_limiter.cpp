/*
 * Combines a failure count per sender with an optional count over all senders, and sends its
 * messages through a line quota. recordFailure() feeds both counts and isBlocked() consults both,
 * so a caller asks before checking credentials and records after a failure.
 */
#include "services/remote/auth_rate_limiter.h"

#include "services/log.h"

namespace chronel::services {

AuthRateLimiter::AuthRateLimiter(const models::Clock &clock) : AuthRateLimiter(clock, Options{}) {}

AuthRateLimiter::AuthRateLimiter(const models::Clock &clock, Options options)
    : _failures(clock, {.limit = maxFailures, .windowMs = windowMs, .maxSenders = maxSenders}),
      _log(clock,
           QStringLiteral("⚠️ Télécommande: %1 autres refus d'authentification non journalisés"),
           maxLogLinesPerMinute) {
    // Left empty when the bound is 0, in which case only the per-sender count can block.
    if (options.maxFailuresPerSecond > 0) {
        _allFailures.emplace(clock, SenderRateLimiter::Options{.limit = options.maxFailuresPerSecond,
                                                               .windowMs = 1'000,
                                                               .maxSenders = 1});
    }
}

bool AuthRateLimiter::isBlocked(const QString &sender) const {
    return _failures.isBlocked(sender) || (_allFailures && _allFailures->isBlocked(QString()));
}

bool AuthRateLimiter::isBlocked(const QHostAddress &sender) const {
    // Both address overloads go through senderKey(), so a failure recorded by address is found
    // again under the same key.
    return isBlocked(SenderRateLimiter::senderKey(sender));
}

void AuthRateLimiter::recordFailure(const QString &sender) {
    _failures.record(sender);
    if (_allFailures) {
        _allFailures->record(QString());
    }
    logRefusal(sender);
    // Tested after recording, so the failure that brings the block on also announces it. Ten
    // refusals and one block line make 11 lines, within the quota of 12.
    if (_failures.isBlocked(sender)) {
        _log.log(
            QStringLiteral("⛔ Télécommande: %1 bloqué pour une minute après %2 échecs d'authentification")
                .arg(sender)
                .arg(maxFailures));
    }
}

void AuthRateLimiter::recordFailure(const QHostAddress &sender) {
    recordFailure(SenderRateLimiter::senderKey(sender));
}

void AuthRateLimiter::logRefusal(const QString &sender) {
    _log.log(QStringLiteral("⚠️ Télécommande: authentification refusée pour %1").arg(sender));
}

} // namespace chronel::services
