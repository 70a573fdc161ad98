/*
 * Turns an instant into the local date and time text of the export files by splitting it into
 * calendar fields for formatIsoLocalTime.
 */
#include "services/storage/export_timestamp.h"

#include "models/exchange/iso_local_time.h"

#include <QDateTime>

namespace chronel::services {

std::string localExportTimestamp(std::int64_t epochMs) {
    // The hour depends on the machine's time zone: 1741944413589 gives 09:26:53.589 where local
    // time is UTC and 10:26:53.589 one hour ahead.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    // The clock counts whole milliseconds, so the microseconds are always 0 here.
    return models::formatIsoLocalTime({.year = date.year(),
                                       .month = date.month(),
                                       .day = date.day(),
                                       .hour = time.hour(),
                                       .minute = time.minute(),
                                       .second = time.second(),
                                       .millisecond = time.msec(),
                                       .microsecond = 0});
}

} // namespace chronel::services
