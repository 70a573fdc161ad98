/*
 * Asks Qt for the machine's offset at that very instant, so daylight saving is counted, and turns
 * its seconds into milliseconds.
 */
#include "services/server/local_time.h"

#include <QDateTime>

namespace chronel::services {

std::int64_t localUtcOffsetMs(std::int64_t instantMs) {
    return static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(instantMs).offsetFromUtc()) * 1000;
}

} // namespace chronel::services
