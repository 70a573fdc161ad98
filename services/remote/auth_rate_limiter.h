#pragma once

#include "models/clock.h"

#include <QHash>
#include <QList>
#include <QString>

namespace chronel::services {

// Stand-in until the limiter lands.
class AuthRateLimiter {
public:
    explicit AuthRateLimiter(const models::Clock &clock) : _clock(clock) {}
    [[nodiscard]] bool isBlocked(const QString &sender) const {
        int recent = 0;
        for (qint64 at : _failures.value(sender)) {
            recent += _clock.nowMs() - at < 60'000 ? 1 : 0;
        }
        return recent >= 10;
    }
    void recordFailure(const QString &sender) { _failures[sender].append(_clock.nowMs()); }

private:
    const models::Clock &_clock;
    QHash<QString, QList<qint64>> _failures;
};

} // namespace chronel::services
