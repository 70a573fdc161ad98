#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel {

// The program's one log sink: French lines, one per event, UTF-8. By default each line goes to
// stderr followed by a line break; a writer installed with setLogWriter takes them instead.
using LogWriter = std::function<void(std::string_view line)>;

void logLine(std::string_view line);

// Installs a writer and returns the one it replaces. An empty writer restores stderr.
LogWriter setLogWriter(LogWriter writer);

// Collects every line logged during its lifetime (and still passes nothing to stderr).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] const std::vector<std::string> &lines() const { return _lines; }
    [[nodiscard]] bool contains(std::string_view line) const;
    [[nodiscard]] bool containsPrefix(std::string_view prefix) const;
    [[nodiscard]] int count(std::string_view line) const;
    void clear() { _lines.clear(); }

private:
    LogWriter _previous;
    std::vector<std::string> _lines;
};

} // namespace chronel
