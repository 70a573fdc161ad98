#pragma once

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

namespace chronel::bench {

// A helper process of the benchmark (displays, a load, a reference server) that reports on its
// standard output, one line per event. "quit" on its standard input ends it.
class LineProcess {
public:
    LineProcess(const QString &program, const QStringList &arguments);
    // This benchmark's own program, run again with other arguments.
    explicit LineProcess(const QStringList &arguments);
    ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    // Waits for the next line that starts with the prefix and gives its rest; empty on time-out.
    std::string next(const std::string &prefix, int timeoutMs = 30'000);
    // Every line so far that starts with the prefix, without it.
    [[nodiscard]] std::vector<std::string> all(const std::string &prefix) const;
    void write(const std::string &command);
    [[nodiscard]] bool running() const;
    [[nodiscard]] qint64 pid() const;

private:
    QProcess _process;
    std::vector<std::string> _lines;
    std::size_t _read = 0;
};

} // namespace chronel::bench
