/*
 * Converts Qt text to UTF-8, held in a local while the sink reads it.
 */
#include "services/log.h"

namespace chronel {

void logLine(const QString &line) {
    const QByteArray utf8 = line.toUtf8();
    logLine(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace chronel
