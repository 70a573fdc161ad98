/*
 * Sample timers, one fixed export time and file helpers shared by the exchange tests. fixtureText
 * wraps fixtureBytes, which reads a fixture file as raw bytes, so line ends and accents reach a
 * comparison untouched. The describe pair flattens timers into strings, which QCOMPARE can print
 * when two lists differ.
 */
#pragma once

#include "models/chronel.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <string>
#include <vector>

// The small running order of the fixture files in fixtures/.
inline std::vector<chronel::models::Chronel> fixtureTimers() {
    using chronel::models::Chronel;
    return {Chronel::create({.id = "a1", .title = "Ouverture", .durationMs = 1'200'000}),
            Chronel::create({.id = "b2",
                             .title = "Le \"grand\" débat, 2e partie",
                             .speaker = "Zoé Martin",
                             .durationMs = 90'000,
                             .notes = "Micro HF\nPrévoir eau"})};
}

// The export time of the fixtures: 1718000000000 ms is 2024-06-10T06:13:20.000 in UTC.
inline constexpr std::int64_t fixtureExportMs = 1'718'000'000'000;
inline constexpr const char *fixtureExportTime = "2024-06-10T06:13:20.000";

inline QByteArray fixtureBytes(const QString &name) {
    QFile file(QStringLiteral(CHRONEL_EXCHANGE_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        // qFatal ends the whole run, so an unreadable fixture is never mistaken for an empty one
        // in a comparison.
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

inline std::string fixtureText(const QString &name) {
    return fixtureBytes(name).toStdString();
}

// Every field of a timer on one line, for comparisons that print well.
inline QString describe(const chronel::models::Chronel &timer) {
    // The arg call with several strings fills the markers in one pass, so a title that itself
    // contains "%1" is left as it is.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(QString::fromStdString(timer.id), QString::fromStdString(timer.title),
             QString::fromStdString(timer.speaker), QString::number(timer.durationMs),
             QString::number(timer.warnYellowMs), QString::number(timer.warnRedMs),
             QString::fromStdString(timer.notes));
}

inline QStringList describe(const std::vector<chronel::models::Chronel> &timers) {
    QStringList lines;
    for (const auto &timer : timers) {
        lines << describe(timer);
    }
    return lines;
}
