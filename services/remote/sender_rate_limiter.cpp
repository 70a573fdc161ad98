#include "services/remote/sender_rate_limiter.h"

#include <algorithm>

namespace chronel::services {

SenderRateLimiter::SenderRateLimiter(const models::Clock &clock, Options options)
    : _clock(clock), _options(options) {
    _options.limit = std::max(1, _options.limit);
    // At least one sender, because _makeRoom() on an empty table with a bound of 0 would erase the
    // end iterator.
    _options.maxSenders = std::max<std::size_t>(1, _options.maxSenders);
}

QString SenderRateLimiter::senderKey(const QHostAddress &address) {
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4).toString() : address.toString();
}

std::size_t SenderRateLimiter::_countInWindow(const std::deque<std::int64_t> &instants) const {
    // The instants are recorded in order, so the ones inside the window are a tail.
    const std::int64_t since = _clock.nowMs() - _options.windowMs;
    return static_cast<std::size_t>(instants.end() -
                                    std::upper_bound(instants.begin(), instants.end(), since));
}

bool SenderRateLimiter::isBlocked(const QString &sender) const {
    const auto it = _events.find(sender);
    return it != _events.end() && _countInWindow(it->second) >= static_cast<std::size_t>(_options.limit);
}

void SenderRateLimiter::record(const QString &sender) {
    auto it = _events.find(sender);
    if (it == _events.end()) {
        _makeRoom();
        it = _events.emplace(sender, std::deque<std::int64_t>()).first;
    }
    std::deque<std::int64_t> &instants = it->second;
    const std::int64_t now = _clock.nowMs();
    // An instant exactly windowMs old has expired, as in _countInWindow().
    while (!instants.empty() && instants.front() <= now - _options.windowMs) {
        instants.pop_front();
    }
    instants.push_back(now);
    // The newest `limit` instants are enough for isBlocked() to decide.
    while (instants.size() > static_cast<std::size_t>(_options.limit)) {
        instants.pop_front();
    }
}

bool SenderRateLimiter::tryRecord(const QString &sender) {
    if (isBlocked(sender)) {
        return false;
    }
    record(sender);
    return true;
}

void SenderRateLimiter::_makeRoom() {
    if (_events.size() < _options.maxSenders) {
        return;
    }
    // Senders with nothing left in the window go first; if that is not enough, the one not blocked
    // seen least recently.
    const std::int64_t since = _clock.nowMs() - _options.windowMs;
    std::erase_if(
        _events, [since](const auto &entry) { return entry.second.empty() || entry.second.back() <= since; });
    if (_events.size() < _options.maxSenders) {
        return;
    }
    // A blocked sender is kept while any other can go: new senders must not flush it out.
    const auto limit = static_cast<std::size_t>(_options.limit);
    const auto oldest =
        std::min_element(_events.begin(), _events.end(), [this, limit](const auto &a, const auto &b) {
            const bool aBlocked = _countInWindow(a.second) >= limit;
            const bool bBlocked = _countInWindow(b.second) >= limit;
            return aBlocked != bBlocked ? bBlocked : a.second.back() < b.second.back();
        });
    _events.erase(oldest);
}

} // namespace chronel::services
