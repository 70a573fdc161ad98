/*
 * Passes each log line, its control characters escaped, to a single process-wide writer, or to
 * stderr when none is installed. A capture installs itself as that writer and puts the previous
 * one back when destroyed, so nested captures must end in the reverse order of their creation.
 */
#include "models/log_sink.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace chronel {

namespace {

// A function-local static is built on first use, so logging also works while other files' static
// objects are being initialised.
LogWriter &currentWriter() {
    static LogWriter writer;
    return writer;
}

// A count rather than a flag: when one of two nested captures ends, the other still keeps debug
// lines wanted.
int &capturesTakingEverything() {
    static int count = 0;
    return count;
}

void writeToStderr(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

bool isControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

// The second byte of a C1 character's UTF-8 form, after 0xc2.
bool isC1Tail(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9f;
}

void appendHex(std::string &out, const char *prefix, unsigned char value) {
    static constexpr std::string_view digits = "0123456789abcdef";
    out += prefix;
    out += digits[value >> 4];
    out += digits[value & 0xf];
}

} // namespace

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xc2 && i + 1 < text.size() && isC1Tail(static_cast<unsigned char>(text[i + 1]))) {
            appendHex(out, "\\u00", static_cast<unsigned char>(text[++i]));
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (isControlByte(byte)) {
            appendHex(out, "\\x", byte);
        } else {
            out += text[i];
        }
    }
    return out;
}

void logLine(std::string_view line) {
    // Lines without these bytes are written without a copy. A c2 byte may start a harmless
    // character; the line then merely takes the longer way through escapeControls.
    const bool clean = std::none_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return isControlByte(byte) || byte == 0xc2;
    });
    const std::string escaped = clean ? std::string() : escapeControls(line);
    // This view lasts only for the call, so a writer that keeps lines must copy them, as
    // LogCapture does.
    const std::string_view written = clean ? line : std::string_view(escaped);
    if (const LogWriter &writer = currentWriter()) {
        writer(written);
    } else {
        writeToStderr(written);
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
    // Lines are stored after escaping, so one logged with a tab is found only by its \t spelling.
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
