#pragma once

#include "models/log_sink.h"

#include <QString>

#include <string>

namespace chronel {

// Qt-side entry points to the program's one log sink (models/log_sink.h).
void logLine(const QString &line);
inline void logLine(const char *line) {
    logLine(std::string_view(line));
}
inline void logLine(const std::string &line) {
    logLine(std::string_view(line));
}

} // namespace chronel
