#pragma once

#include "models/clock.h"

#include <QString>

#include <cstdint>

namespace chronel::services {

// The log of refused OSC packets (and of the viewer server's refused connections, and of failed
// authentications): a sender on the network must not be able to flood it. At most
// maxLinesPerWindow lines per minute (or the number given); past that,
// refusals are only counted, and the count is logged (the summary with %1 standing for it) before
// the first line of a later minute.
class OscDropLog {
public:
    explicit OscDropLog(const models::Clock &clock,
                        QString summary = QStringLiteral("OSC: %1 autres paquets rejetés non journalisés"),
                        int maxLines = maxLinesPerWindow)
        : _clock(clock), _summary(std::move(summary)), _maxLines(maxLines) {}

    void log(const QString &line);
    // Starts a new minute when the current one is over, first logging how many lines went unlogged.
    // Called for every packet, so the count comes out even when no refusal follows.
    void rollWindow();

    static constexpr int maxLinesPerWindow = 5;
    static constexpr std::int64_t windowMs = 60'000;

private:
    const models::Clock &_clock;
    QString _summary;
    int _maxLines;
    std::int64_t _windowStart = 0;
    int _linesInWindow = 0;
    int _unlogged = 0;
    bool _started = false;
};

} // namespace chronel::services
