#pragma once

#include "models/clock.h"
#include "services/remote/osc_drop_log.h"
#include "services/remote/sender_rate_limiter.h"

#include <QHostAddress>
#include <QString>

#include <optional>

namespace chronel::services {

// Failed authentications of remote controllers, per sender address: past 10 within a minute the
// sender is refused, whatever it presents, until its oldest failure is a minute old. Each transport
// whose source addresses can be forged has a limiter of its own, so that forged failures never lock
// a sender out of another transport; such a limiter also bounds the failures of all senders
// together (maxFailuresPerSecond), since forged addresses are free. Failures are logged with the
// sender's address (never with what it presented), at most maxLogLinesPerMinute lines a minute
// whatever the number of senders. Lives on the main thread.
class AuthRateLimiter {
public:
    struct Options {
        // Failures of all senders together per second, past which everyone is refused until the
        // second is over; 0 for no such bound.
        int maxFailuresPerSecond = 0;
    };

    static constexpr int maxFailures = 10;
    static constexpr std::int64_t windowMs = 60'000;
    static constexpr std::size_t maxSenders = 1024;
    // For a transport whose senders can be forged (UDP).
    static constexpr int maxForgeableFailuresPerSecond = 20;
    // One sender's ten failures and its block fit in a minute's lines.
    static constexpr int maxLogLinesPerMinute = 12;

    // The clock is not owned and must outlive the limiter.
    explicit AuthRateLimiter(const models::Clock &clock);
    AuthRateLimiter(const models::Clock &clock, Options options);

    [[nodiscard]] bool isBlocked(const QString &sender) const;
    [[nodiscard]] bool isBlocked(const QHostAddress &sender) const;
    void recordFailure(const QString &sender);
    void recordFailure(const QHostAddress &sender);
    // A refusal that is not a guess (nothing presented): logged like a failure, never counted.
    void logRefusal(const QString &sender);

    [[nodiscard]] std::size_t trackedSenders() const { return _failures.trackedSenders(); }

private:
    SenderRateLimiter _failures;
    // All senders' failures under one key.
    std::optional<SenderRateLimiter> _allFailures;
    OscDropLog _log;
};

} // namespace chronel::services
