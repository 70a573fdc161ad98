#pragma once

#include "models/clock.h"

#include <QHostAddress>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

namespace chronel::services {

// Counts events per sender (an address) over a sliding window of time and tells when a sender has
// had its allowance. Memory is bounded: each sender keeps at most `limit` instants, and at most
// maxSenders senders are tracked; past that, the one not blocked whose last event is oldest is
// forgotten.
// Time comes from the clock. Lives on the main thread.
class SenderRateLimiter {
public:
    struct Options {
        int limit = 10;
        std::int64_t windowMs = 60'000;
        std::size_t maxSenders = 1024;
    };

    // The clock is not owned and must outlive the limiter.
    SenderRateLimiter(const models::Clock &clock, Options options);

    // Whether the sender has had `limit` events within the window.
    [[nodiscard]] bool isBlocked(const QString &sender) const;
    void record(const QString &sender);
    // record(), unless the sender is blocked; whether the event was allowed.
    bool tryRecord(const QString &sender);

    [[nodiscard]] std::size_t trackedSenders() const { return _events.size(); }
    [[nodiscard]] const Options &options() const { return _options; }

    // The form under which an address is counted: an IPv4 address mapped into IPv6 counts as IPv4.
    [[nodiscard]] static QString senderKey(const QHostAddress &address);

private:
    [[nodiscard]] std::size_t _countInWindow(const std::deque<std::int64_t> &instants) const;
    void _makeRoom();

    const models::Clock &_clock;
    Options _options;
    std::unordered_map<QString, std::deque<std::int64_t>> _events;
};

} // namespace chronel::services
