/*
 * Lets a fixed number of lines through per one-minute window and counts the rest, reporting that
 * count once a later call finds the window over.
 */
#include "services/remote/osc_drop_log.h"

#include "services/log.h"

namespace chronel::services {

void OscDropLog::rollWindow() {
    const std::int64_t now = _clock.nowMs();
    // A clock set back also starts a new minute.
    if (_started && now - _windowStart < windowMs && now >= _windowStart) {
        return;
    }
    _started = true;
    _windowStart = now;
    _linesInWindow = 0;
    // This summary is not charged to the new window's quota.
    if (_unlogged > 0) {
        logLine(lcRemote(), _summary.arg(_unlogged));
        _unlogged = 0;
    }
}

void OscDropLog::log(const QString &line) {
    rollWindow();
    // With a quota of 5, eight refusals in one minute give five lines and a count of 3.
    if (_linesInWindow >= _maxLines) {
        ++_unlogged;
        return;
    }
    ++_linesInWindow;
    logLine(lcRemote(), line);
}

} // namespace chronel::services
