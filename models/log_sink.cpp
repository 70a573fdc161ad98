#include "models/log_sink.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace chronel {

namespace {

LogWriter &currentWriter() {
    static LogWriter writer;
    return writer;
}

int &capturesTakingEverything() {
    static int count = 0;
    return count;
}

void writeToStderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

void logLine(std::string_view line) {
    if (const LogWriter &writer = currentWriter()) {
        writer(line);
    } else {
        writeToStderr(line);
    }
}

LogWriter setLogWriter(LogWriter writer) {
    return std::exchange(currentWriter(), std::move(writer));
}

bool debugLinesWanted() {
    return capturesTakingEverything() > 0;
}

LogCapture::LogCapture(Scope scope) : _scope(scope) {
    _previous = setLogWriter([this](std::string_view line) { _lines.emplace_back(line); });
    if (_scope == Scope::everything) {
        ++capturesTakingEverything();
    }
}

LogCapture::~LogCapture() {
    if (_scope == Scope::everything) {
        --capturesTakingEverything();
    }
    setLogWriter(std::move(_previous));
}

bool LogCapture::contains(std::string_view line) const {
    return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
}

bool LogCapture::containsPrefix(std::string_view prefix) const {
    return std::any_of(_lines.begin(), _lines.end(),
                       [prefix](const std::string &line) { return line.starts_with(prefix); });
}

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(_lines.begin(), _lines.end(), line));
}

} // namespace chronel
