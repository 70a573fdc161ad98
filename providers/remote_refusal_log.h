#pragma once

#include "models/clock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>

namespace chronel::providers {

// The last remote commands refused, over every transport, for the remote-control panel: when,
// from whom, over what and why. Keeps the last `kept` of them, newest first. Lives on the main
// thread.
class RemoteRefusalLog : public QObject {
    Q_OBJECT
public:
    struct Entry {
        std::int64_t atMs{};
        QString transport{};
        QString sender{};
        QString reason{};
    };
    static constexpr std::size_t kept = 10;

    // The clock is not owned and must outlive the log.
    explicit RemoteRefusalLog(const models::Clock &clock, QObject *parent = nullptr);

    void record(const QString &transport, const QString &sender, const QString &reason);
    [[nodiscard]] const std::deque<Entry> &entries() const { return _entries; }

signals:
    void changed();

private:
    const models::Clock &_clock;
    std::deque<Entry> _entries;
};

} // namespace chronel::providers
