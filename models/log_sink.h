#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel {

// The program's one log sink: French lines, one per event, UTF-8. By default each line goes to
// stderr followed by a line break; a writer installed with setLogWriter takes them instead.
using LogWriter = std::function<void(std::string_view line)>;

// Writes the line with its control characters escaped (see escapeControls): what a client sent
// never reaches a terminal or a log file as received.
void logLine(std::string_view line);

// The text with every control character written out: C0 bytes and DEL as \n, \r, \t or \xHH, the
// C1 characters (U+0080 to U+009F) as \u00HH. The rest of the UTF-8 passes as it is.
[[nodiscard]] std::string escapeControls(std::string_view text);

// Installs a writer and returns the one it replaces. An empty writer restores stderr.
LogWriter setLogWriter(LogWriter writer);

// True while a LogCapture taking everything is alive: debug detail then reaches the sink whatever
// the logging rules say, so that a test can read it.
[[nodiscard]] bool debugLinesWanted();

// Collects the lines logged during its lifetime (and still passes nothing to stderr): the lines the
// logging rules let through, or every line, debug detail included.
class LogCapture {
public:
    enum class Scope { shown, everything };

    explicit LogCapture(Scope scope = Scope::shown);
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
    Scope _scope;
    std::vector<std::string> _lines;
};

} // namespace chronel
