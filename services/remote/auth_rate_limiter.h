#pragma once

#include "models/clock.h"
#include "services/remote/sender_rate_limiter.h"

#include <QHostAddress>
#include <QString>

namespace chronel::services {

// Failed authentications of remote controllers, per sender address: past 10 within a minute the
// sender is refused, whatever it presents, until its oldest failure is a minute old. Every failure
// is logged with the sender's address (never with what it presented), so the log holds at most
// 10 such lines per sender and minute. Shared by every transport. Lives on the main thread.
class AuthRateLimiter {
public:
    static constexpr int maxFailures = 10;
    static constexpr std::int64_t windowMs = 60'000;
    static constexpr std::size_t maxSenders = 1024;

    // The clock is not owned and must outlive the limiter.
    explicit AuthRateLimiter(const models::Clock &clock);

    [[nodiscard]] bool isBlocked(const QString &sender) const;
    [[nodiscard]] bool isBlocked(const QHostAddress &sender) const;
    void recordFailure(const QString &sender);
    void recordFailure(const QHostAddress &sender);

    [[nodiscard]] std::size_t trackedSenders() const { return _failures.trackedSenders(); }

private:
    SenderRateLimiter _failures;
};

} // namespace chronel::services
