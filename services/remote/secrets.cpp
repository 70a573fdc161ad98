/*
 * Draws secrets from the system's generator, checks the form of those read back, and compares
 * texts without stopping at the first difference.
 */
#include "services/remote/secrets.h"

#include <QRandomGenerator>

#include <array>

namespace chronel::services {

namespace {

constexpr qsizetype secretLength = 32;

} // namespace

QString newSecret() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    QString secret;
    for (const quint32 word : words) {
        // Each word is padded to 8 digits, 0x1a2b giving 00001a2b. Without the zeros the length
        // would vary and isWellFormedSecret() would refuse some secrets.
        secret += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return secret;
}

bool isWellFormedSecret(QStringView text) {
    if (text.size() != secretLength) {
        return false;
    }
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

bool equalInConstantTime(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // A bit set by any differing pair stays set, so the loop needs no early exit.
        difference |= static_cast<char16_t>(a[i].unicode() ^ b[i].unicode());
    }
    return difference == 0;
}

} // namespace chronel::services
