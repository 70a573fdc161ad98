#pragma once

#include "models/log_sink.h"

#include <QLoggingCategory>
#include <QString>

#include <string>

// One category per area of the program. Events are logged at info and shown by default; the detail
// of every datagram, request or poll is logged at debug, hidden unless a rule asks for it
// (QT_LOGGING_RULES="chronel.timecode.debug=true", or --verbose for every area).
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcServer)
Q_DECLARE_LOGGING_CATEGORY(lcTimecode)
Q_DECLARE_LOGGING_CATEGORY(lcRemote)
Q_DECLARE_LOGGING_CATEGORY(lcStorage)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)
Q_DECLARE_LOGGING_CATEGORY(lcBroker)
Q_DECLARE_LOGGING_CATEGORY(lcAutomation)
Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace chronel {

// Qt-side entry points to the program's one log sink (models/log_sink.h): every line has an area.

// An event of an area: shown unless a rule turns the area's info lines off.
void logLine(const QLoggingCategory &category, const QString &line);
void logLine(const QLoggingCategory &category, std::string_view line);
inline void logLine(const QLoggingCategory &category, const char *line) {
    logLine(category, std::string_view(line));
}
inline void logLine(const QLoggingCategory &category, const std::string &line) {
    logLine(category, std::string_view(line));
}

// Detail of an area, hidden by default. Callers whose detail costs something to build ask first.
[[nodiscard]] bool isDebugLogged(const QLoggingCategory &category);
void logDebug(const QLoggingCategory &category, const QString &line);
void logDebug(const QLoggingCategory &category, std::string_view line);
inline void logDebug(const QLoggingCategory &category, const char *line) {
    logDebug(category, std::string_view(line));
}
inline void logDebug(const QLoggingCategory &category, const std::string &line) {
    logDebug(category, std::string_view(line));
}

// Shows the debug detail of every area (--verbose). QT_LOGGING_RULES still has the last word.
void logVerbosely();

} // namespace chronel
