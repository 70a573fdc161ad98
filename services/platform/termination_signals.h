#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace chronel::services {

// Turns SIGTERM and SIGINT into a signal of the event loop, so a service manager's stop ends the
// program the way closing its window does: the loop returns and everything is put away. The
// handler only writes the signal's number to a pipe. One watcher at a time; the previous handlers
// come back when it goes. Lives on the main thread.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    [[nodiscard]] bool isWatching() const { return _notifier != nullptr; }

signals:
    // "SIGTERM" or "SIGINT".
    void terminationRequested(const QString &signalName);

private:
    void _readSignals();

    std::unique_ptr<QSocketNotifier> _notifier;
};

} // namespace chronel::services
