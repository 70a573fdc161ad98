/*
 * Defines the program's logging categories and passes lines on to the one-argument logLine, the
 * sink that does the writing. Each entry point tests its category first, and a QString is turned
 * into UTF-8 on the way. debugLinesWanted() opens both levels, info included, even where the
 * category's own rules would drop the line.
 */
#include "services/log.h"

Q_LOGGING_CATEGORY(lcEngine, "chronel.engine", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "chronel.server", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTimecode, "chronel.timecode", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRemote, "chronel.remote", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStorage, "chronel.storage", QtInfoMsg)
Q_LOGGING_CATEGORY(lcWindow, "chronel.window", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBroker, "chronel.broker", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAutomation, "chronel.automation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "chronel.sound", QtInfoMsg)

namespace chronel {

namespace {

void toSink(const QString &line) {
    // The view passed below only borrows these bytes, so the array needs a name to outlive the
    // call.
    const QByteArray utf8 = line.toUtf8();
    logLine(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace

void logLine(const QLoggingCategory &category, const QString &line) {
    if (category.isInfoEnabled() || debugLinesWanted()) {
        toSink(line);
    }
}

void logLine(const QLoggingCategory &category, std::string_view line) {
    if (category.isInfoEnabled() || debugLinesWanted()) {
        // With one argument this resolves to the sink's function, so it does not recurse.
        logLine(line);
    }
}

bool isDebugLogged(const QLoggingCategory &category) {
    return category.isDebugEnabled() || debugLinesWanted();
}

void logDebug(const QLoggingCategory &category, const QString &line) {
    if (isDebugLogged(category)) {
        toSink(line);
    }
}

void logDebug(const QLoggingCategory &category, std::string_view line) {
    if (isDebugLogged(category)) {
        logLine(line);
    }
}

void logVerbosely() {
    // Only debug is named, so info settings stay as they are; the call replaces rules set by an
    // earlier setFilterRules.
    QLoggingCategory::setFilterRules(QStringLiteral("chronel.*.debug=true"));
}

} // namespace chronel
