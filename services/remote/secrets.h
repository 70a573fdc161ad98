#pragma once

#include <QString>
#include <QStringView>

namespace chronel::services {

// The secrets remote clients present (the token, a browser session's identifier): 128 bits from the
// system's secure random source, as 32 lowercase hexadecimal characters.
[[nodiscard]] QString newSecret();
[[nodiscard]] bool isWellFormedSecret(QStringView text);
// Compares in a time that depends on the lengths only, not on where the texts first differ.
[[nodiscard]] bool equalInConstantTime(QStringView a, QStringView b);

} // namespace chronel::services
