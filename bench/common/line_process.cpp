/*
 * Starts a child process and keeps its output as lines that callers search by prefix. The lines
 * are stored by a signal handler, so they arrive only while Qt handles the process's events, as
 * next does through waitFor. The destructor asks the child to end and then forces it.
 */
#include "bench/common/line_process.h"

#include "bench/common/event_wait.h"

#include <QCoreApplication>

namespace chronel::bench {

LineProcess::LineProcess(const QString &program, const QStringList &arguments) {
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] {
        // One signal may bring several lines or part of one; a part stays in QProcess until its
        // newline comes.
        while (_process.canReadLine()) {
            _lines.push_back(_process.readLine().trimmed().toStdString());
        }
    });
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(program, arguments);
    _process.waitForStarted();
}

LineProcess::LineProcess(const QStringList &arguments)
    : LineProcess(QCoreApplication::applicationFilePath(), arguments) {}

LineProcess::~LineProcess() {
    _process.write("quit\n");
    // A child that reads its input to the end is told to stop by this as well.
    _process.closeWriteChannel();
    // kill cannot be ignored, so the second wait is for collecting the ended child.
    if (!_process.waitForFinished(10'000)) {
        _process.kill();
        _process.waitForFinished();
    }
}

std::string LineProcess::next(const std::string &prefix, int timeoutMs) {
    std::string found;
    waitFor(
        [&] {
            while (_read < _lines.size()) {
                // The cursor also passes lines that do not match, so a later call cannot find
                // them. With "ready 5" and "ack 1 9" stored, next("ack 1 ") gives "9" and "ready
                // 5" is then left to all, which scans from the start.
                const std::string &line = _lines[_read++];
                if (line.rfind(prefix, 0) == 0) {
                    found = line.substr(prefix.size());
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

std::vector<std::string> LineProcess::all(const std::string &prefix) const {
    std::vector<std::string> found;
    for (const std::string &line : _lines) {
        if (line.rfind(prefix, 0) == 0) {
            found.push_back(line.substr(prefix.size()));
        }
    }
    return found;
}

void LineProcess::write(const std::string &command) {
    _process.write(command.c_str());
}

bool LineProcess::running() const {
    return _process.state() == QProcess::Running;
}

qint64 LineProcess::pid() const {
    return _process.processId();
}

} // namespace chronel::bench
