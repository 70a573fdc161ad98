/*
 * Issues, lists and redeems one-time codes kept in memory. Entries in _pending hold the bare eight
 * characters; the dash is added only to the copies that issue() and pending() give out, and
 * normalize() takes it off again in redeem(). Those three methods drop expired entries first, so
 * the steps after that need no check of the time.
 */
#include "services/remote/pairing_codes.h"

#include "services/remote/secrets.h"

#include <QRandomGenerator>

#include <algorithm>

namespace chronel::services {

namespace {

// Expects a bare code; one that already has its dash would be split in the wrong place.
QString shown(const QString &code) {
    return code.left(PairingCodes::codeLength / 2) + QLatin1Char('-') +
           code.mid(PairingCodes::codeLength / 2);
}

QString newCode() {
    static_assert(PairingCodes::alphabet.size() == 32, "each character takes 5 random bits");
    QString code;
    quint64 bits = QRandomGenerator::system()->generate64();
    for (qsizetype i = 0; i < PairingCodes::codeLength; ++i) {
        // The low 5 bits give an index from 0 to 31, each equally likely: bits ending in 00011
        // pick index 3, the character 5. Eight characters use 40 of the 64 bits drawn.
        code += QLatin1Char(PairingCodes::alphabet[bits & 31U]);
        bits >>= 5;
    }
    return code;
}

} // namespace

QString PairingCodes::normalize(QStringView typed) {
    QString code;
    for (const QChar c : typed) {
        if (c == QLatin1Char('-') || c.isSpace()) {
            continue;
        }
        code += c.toUpper();
    }
    return code;
}

PairingCodes::Pairing PairingCodes::issue(models::SessionRole role) {
    _dropExpired();
    if (_pending.size() >= maxPending) {
        // New codes go to the back, so the front is the oldest.
        _pending.erase(_pending.begin());
    }
    QString code = newCode();
    // Two equal codes could carry different roles, and redeem() could not tell which was meant.
    while (std::any_of(_pending.begin(), _pending.end(), [&](const Pairing &p) { return p.code == code; })) {
        code = newCode();
    }
    _pending.push_back({.code = code, .role = role, .expiresAtMs = _clock.nowMs() + lifetimeMs});
    Pairing issued = _pending.back();
    issued.code = shown(code);
    return issued;
}

std::optional<models::SessionRole> PairingCodes::redeem(QStringView typed) {
    _dropExpired();
    const QString code = normalize(typed);
    if (code.size() != codeLength) {
        return std::nullopt;
    }
    // Every pending code is compared, so the time taken tells nothing of which one came close.
    auto match = _pending.end();
    for (auto it = _pending.begin(); it != _pending.end(); ++it) {
        if (equalInConstantTime(it->code, code)) {
            match = it;
        }
    }
    if (match == _pending.end()) {
        return std::nullopt;
    }
    // Copied first, as the erase invalidates match.
    const models::SessionRole role = match->role;
    _pending.erase(match);
    return role;
}

std::vector<PairingCodes::Pairing> PairingCodes::pending() {
    _dropExpired();
    std::vector<Pairing> codes = _pending;
    for (Pairing &pairing : codes) {
        pairing.code = shown(pairing.code);
    }
    return codes;
}

void PairingCodes::_dropExpired() {
    const std::int64_t now = _clock.nowMs();
    // A code is dead at its very expiry instant: issued at 0 ms, it is gone at 600000 ms.
    std::erase_if(_pending, [now](const Pairing &pairing) { return pairing.expiresAtMs <= now; });
}

} // namespace chronel::services
