/*
 * Stamps each refusal with the clock, puts it at the front and trims the oldest past `kept` before
 * changed() tells the observers to read again.
 */
#include "providers/remote_refusal_log.h"

namespace chronel::providers {

RemoteRefusalLog::RemoteRefusalLog(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock) {}

void RemoteRefusalLog::record(const QString &transport, const QString &sender, const QString &reason) {
    _entries.push_front({.atMs = _clock.nowMs(), .transport = transport, .sender = sender, .reason = reason});
    while (_entries.size() > kept) {
        _entries.pop_back();
    }
    emit changed();
}

} // namespace chronel::providers
