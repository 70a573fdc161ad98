#pragma once

#include "models/clock.h"
#include "models/remote/session_role.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace chronel::services {

// The pending pairings: each a short code that lets one browser in with a role, once, within ten
// minutes. A code is 8 characters drawn uniformly from 32 (digits and capitals without 0, 1, I and
// O, which read alike), 40 bits: with at most maxPending codes waiting and the pairing endpoint
// refusing an address after 10 failures a minute, one address's 100 guesses over a code's life find
// one of 16 codes with a chance of about 1.5 in a billion. Shown as "ABCD-EFGH"; read back
// whatever the case, with or without the dash or spaces. Lives on the main thread.
class PairingCodes {
public:
    static constexpr std::int64_t lifetimeMs = 10 * 60 * 1000;
    static constexpr qsizetype codeLength = 8;
    // Past this many waiting, a new code replaces the oldest.
    static constexpr std::size_t maxPending = 16;
    static constexpr std::string_view alphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

    struct Pairing {
        // As shown: "ABCD-EFGH".
        QString code{};
        models::SessionRole role{models::SessionRole::lecture};
        std::int64_t expiresAtMs{};
    };

    // The clock is not owned and must outlive the codes.
    explicit PairingCodes(const models::Clock &clock) : _clock(clock) {}

    [[nodiscard]] Pairing issue(models::SessionRole role);
    // The role of the code typed, which is used up; none for a code unknown, used or expired.
    [[nodiscard]] std::optional<models::SessionRole> redeem(QStringView typed);
    // The codes still waiting, oldest first.
    [[nodiscard]] std::vector<Pairing> pending();

    // The code's characters alone, uppercase: "abcd-efgh" → "ABCDEFGH".
    [[nodiscard]] static QString normalize(QStringView typed);

private:
    void _dropExpired();

    const models::Clock &_clock;
    // Each code normalized, oldest first.
    std::vector<Pairing> _pending;
};

} // namespace chronel::services
