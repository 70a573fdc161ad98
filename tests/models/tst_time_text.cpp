/*
 * Pins the text a time is shown as, and the moments at which that text or its colour changes.
 * Times go in as milliseconds. Some tests compare the formatters with literal rows and with rows
 * from a JSON case file; others hand TransportState an explicit instant, so no result hangs on the
 * machine's clock. The wake-up tests tie the two sides together: the predicted wait is checked
 * against the formatters themselves, one millisecond at a time. A change in how digits are cut
 * therefore has to reach the prediction as well.
 */
#include "models/chronel.h"
#include "models/display/time_text.h"
#include "models/transport_state.h"

#include "cases/case_file.h"

#include <QTest>

#include <limits>
#include <optional>
#include <utility>

using namespace chronel::models;

// Makes the enum usable as a test column. The macro specialises a Qt template, so it has to stand
// at global scope and ahead of the first addColumn<WarningLevel>.
Q_DECLARE_METATYPE(chronel::models::WarningLevel)

class TimeTextTest : public QObject {
    Q_OBJECT

private slots:
    // The three texts differ in two ways: the countdown pads minutes to two digits, and only the
    // show time turns 60 minutes into an hour.
    void formats_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("showTime");

        // A bare literal is stored as a QString and so fits the text columns. Numbers keep the
        // type they have, hence the qint64() around them: a plain int would not match its column.
        QTest::newRow("zero") << qint64(0) << "00:00"
                              << "0:00"
                              << "0:00";
        // Milliseconds are cut off, not rounded: 999 / 1000 gives 0 seconds.
        QTest::newRow("999 ms is cut") << qint64(999) << "00:00"
                                       << "0:00"
                                       << "0:00";
        QTest::newRow("one ms short of a minute") << qint64(59'999) << "00:59"
                                                  << "0:59"
                                                  << "0:59";
        QTest::newRow("45.5 s") << qint64(45'500) << "00:45"
                                << "0:45"
                                << "0:45";
        QTest::newRow("90 s") << qint64(90'000) << "01:30"
                              << "1:30"
                              << "1:30";
        QTest::newRow("5 min") << qint64(300'000) << "05:00"
                               << "5:00"
                               << "5:00";
        QTest::newRow("one hour") << qint64(3'600'000) << "60:00"
                                  << "60:00"
                                  << "1:00:00";
        QTest::newRow("75 min") << qint64(4'500'000) << "75:00"
                                << "75:00"
                                << "1:15:00";
        QTest::newRow("100 min") << qint64(6'000'000) << "100:00"
                                 << "100:00"
                                 << "1:40:00";
        QTest::newRow("125 min") << qint64(7'500'000) << "125:00"
                                 << "125:00"
                                 << "2:05:00";
        QTest::newRow("negative reads as zero") << qint64(-90'000) << "00:00"
                                                << "0:00"
                                                << "0:00";
        // This value has no positive counterpart in 64 bits, so a formatter that negated it before
        // clamping would overflow.
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "00:00"
                                << "0:00"
                                << "0:00";
        // 9223372036854775807 ms is 9223372036854775 whole seconds, that is 153722867280912
        // minutes and 55 seconds. Adding even one millisecond before the division, as rounding up
        // would, overflows here.
        QTest::newRow("highest") << std::numeric_limits<qint64>::max() << "153722867280912:55"
                                 << "153722867280912:55"
                                 << "2562047788015:12:55";
    }
    void formats() {
        QFETCH(qint64, ms);
        QFETCH(QString, countdown);
        QCOMPARE(QString::fromStdString(formatCountdown(ms)), countdown);
        QFETCH(QString, duration);
        QCOMPARE(QString::fromStdString(formatDuration(ms)), duration);
        QFETCH(QString, showTime);
        QCOMPARE(QString::fromStdString(formatShowTime(ms)), showTime);
    }

    // The rows the display page's countdown module runs too (tests/cases/countdown_times.json).
    void sharedTexts_data() {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("overtime");
        QTest::addColumn<QString>("showTime");
        const Json cases = chronel::testing::readCaseFile("countdown_times.json");
        QVERIFY(cases.is_object());
        for (const Json &row : cases.at("texts")) {
            const qint64 ms = row.at("ms").get<qint64>();
            // newRow copies the name, so the temporary string may die at the end of the statement.
            QTest::newRow(std::to_string(ms).c_str())
                << ms << QString::fromStdString(row.at("countdown").get<std::string>())
                << QString::fromStdString(row.at("overtime").get<std::string>())
                << QString::fromStdString(row.at("show_time").get<std::string>());
        }
    }
    void sharedTexts() {
        QFETCH(qint64, ms);
        QFETCH(QString, countdown);
        QFETCH(QString, overtime);
        QFETCH(QString, showTime);
        QCOMPARE(QString::fromStdString(formatCountdown(ms)), countdown);
        QCOMPARE(QString::fromStdString(formatOvertime(ms)), overtime);
        QCOMPARE(QString::fromStdString(formatShowTime(ms)), showTime);
    }

    void remainingAndOvertimeAtAnInstant_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("startedAt"); // -1: none
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<qint64>("overtimeBefore");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("liveRemaining");
        QTest::addColumn<qint64>("liveOvertime");
        const Json cases = chronel::testing::readCaseFile("countdown_times.json");
        QVERIFY(cases.is_object());
        for (const Json &row : cases.at("live")) {
            // The nested transport object is the input; the keys beside it hold what must be read
            // at "now". A missing overtime_ms counts as 0, and the qint64 default also fixes the
            // type that value() returns.
            const Json &transport = row.at("transport");
            QTest::newRow(row.at("name").get<std::string>().c_str())
                << transport.at("running").get<bool>()
                << (transport.at("started_at").is_null() ? qint64(-1)
                                                         : transport.at("started_at").get<qint64>())
                << transport.at("remaining_ms").get<qint64>() << transport.value("overtime_ms", qint64(0))
                << row.at("now").get<qint64>() << row.at("remaining_ms").get<qint64>()
                << row.at("overtime_ms").get<qint64>();
        }
    }
    void remainingAndOvertimeAtAnInstant() {
        QFETCH(bool, running);
        QFETCH(qint64, startedAt);
        QFETCH(qint64, remaining);
        QFETCH(qint64, overtimeBefore);
        QFETCH(qint64, now);
        QFETCH(qint64, liveRemaining);
        QFETCH(qint64, liveOvertime);
        // Turns the table's -1 back into "no start instant", since a column cannot leave a cell
        // empty.
        const TransportState transport{.running = running,
                                       .startedAt = startedAt < 0 ? std::nullopt
                                                                  : std::optional<std::int64_t>(startedAt),
                                       .remainingMs = remaining,
                                       .overtimeMs = overtimeBefore};
        QCOMPARE(transport.liveRemainingMs(now), liveRemaining);
        QCOMPARE(transport.liveOvertimeMs(now), liveOvertime);
    }

    void warningLevels_data() {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<bool>("hasCurrent");
        QTest::addColumn<WarningLevel>("level");

        // A 10-minute timer: thresholds 120000 and 30000.
        QTest::newRow("no current timer") << qint64(600'000) << false << WarningLevel::critical;
        QTest::newRow("above yellow") << qint64(120'001) << true << WarningLevel::normal;
        // A threshold belongs to the more urgent side: 120'000 is already a warning while 120'001
        // is still normal, and 30'000 splits the same way.
        QTest::newRow("equal to yellow") << qint64(120'000) << true << WarningLevel::warning;
        QTest::newRow("just above red") << qint64(30'001) << true << WarningLevel::warning;
        QTest::newRow("equal to red") << qint64(30'000) << true << WarningLevel::critical;
        QTest::newRow("zero") << qint64(0) << true << WarningLevel::critical;
        QTest::newRow("negative") << qint64(-1) << true << WarningLevel::critical;
    }
    void warningLevels() {
        QFETCH(qint64, remainingMs);
        // No warnings are given, so create() derives them from the duration. They are checked
        // first because the rows' boundary values only make sense with these two numbers.
        const Chronel timer = Chronel::create({.title = "T", .durationMs = 600'000});
        QCOMPARE(timer.warnYellowMs, 120'000);
        QCOMPARE(timer.warnRedMs, 30'000);
        QFETCH(bool, hasCurrent);
        QFETCH(WarningLevel, level);
        // A null timer stands for "no current timer" and gives critical, however much time is
        // passed along with it.
        QCOMPARE(warningLevel(remainingMs, hasCurrent ? &timer : nullptr), level);
    }

    void zeroThresholdsStillRedAtZero() {
        // Zero is a threshold like any other. Both are reached at the same instant and red wins,
        // so this timer goes from normal at 1 ms straight to critical at 0.
        const Chronel timer =
            Chronel::create({.title = "T", .durationMs = 1000, .warnYellowMs = 0, .warnRedMs = 0});
        QCOMPARE(warningLevel(1, &timer), WarningLevel::normal);
        QCOMPARE(warningLevel(0, &timer), WarningLevel::critical);
    }

    // The wake-up of a running countdown comes exactly when what it shows changes: every instant
    // before it shows the same digits and colour, the instant itself something else.
    void nextChange_data() {
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<qint64>("yellowMs");
        QTest::addColumn<qint64>("redMs");
        QTest::addColumn<qint64>("expected");
        // Digits are cut, so a whole second lasts for one instant only: 5000 shows 00:05 and 4999
        // already 00:04. From the digits alone the wait is remaining % 1000 + 1.
        QTest::newRow("on a whole second") << qint64(5000) << qint64(0) << qint64(0) << qint64(1);
        QTest::newRow("just under it") << qint64(4999) << qint64(0) << qint64(0) << qint64(1000);
        // 61'500 % 1000 + 1 = 501, which leads to 60'999, the first instant that shows 01:00.
        QTest::newRow("mid-second") << qint64(61'500) << qint64(0) << qint64(0) << qint64(501);
        // The digits would hold for 701 ms, but yellow is reached at 60'300, after 400. The nearer
        // of the two counts.
        QTest::newRow("colour before digits") << qint64(60'700) << qint64(60'300) << qint64(0) << qint64(400);
        QTest::newRow("red threshold") << qint64(30'000) << qint64(120'000) << qint64(29'999) << qint64(1);
        // The digits stay 00:00 all the way down, so only the colour changes, on reaching 0 after
        // 400 ms. The digits' formula alone would say 401.
        QTest::newRow("last second, red at zero") << qint64(400) << qint64(0) << qint64(0) << qint64(400);
        QTest::newRow("long timer") << qint64(7'500'001) << qint64(0) << qint64(0) << qint64(2);
    }
    void nextChange() {
        QFETCH(qint64, remainingMs);
        QFETCH(qint64, yellowMs);
        QFETCH(qint64, redMs);
        // The duration is larger than the remaining time and the thresholds of each row.
        const Chronel timer = Chronel::create(
            {.title = "T", .durationMs = 10'000'000, .warnYellowMs = yellowMs, .warnRedMs = redMs});
        // What a viewer can see of a countdown: digits and colour together. Leaving out the level
        // would fail the rows where only the colour changes.
        const auto shown = [&](qint64 ms) {
            return std::pair(formatCountdown(ms), warningLevel(ms, &timer));
        };
        const std::optional<std::int64_t> next = msUntilCountdownChanges(remainingMs, &timer);
        QVERIFY(next.has_value());
        QFETCH(qint64, expected);
        // Checked ahead of the loop, which also limits how many steps the loop can take.
        QCOMPARE(*next, expected);
        for (qint64 passed = 0; passed < *next; ++passed) {
            QVERIFY2(shown(remainingMs - passed) == shown(remainingMs), qPrintable(QString::number(passed)));
        }
        QVERIFY(shown(remainingMs - *next) != shown(remainingMs));
    }

    // Past zero the same holds of "+MM:SS".
    void nextOvertimeChange() {
        // At exactly zero the countdown's own digits still stand; the overtime text takes over
        // from the first millisecond past it.
        const auto shown = [](qint64 overtime) {
            return overtime > 0 ? formatOvertime(overtime) : formatCountdown(0);
        };
        // No expected waits are listed. The loop finds no change before "next" and the last check
        // finds one at it, which together prove that it is the smallest right answer. 999 and 1000
        // sit on either side of a whole second.
        for (const qint64 overtime : {qint64(0), qint64(1), qint64(999), qint64(1000), qint64(61'250)}) {
            const qint64 next = msUntilOvertimeChanges(overtime);
            // A text that counts seconds cannot stand for longer than 1000 ms, and a wait of 0
            // would wake the caller without anything new to show.
            QVERIFY(next > 0 && next <= 1000);
            for (qint64 passed = 0; passed < next; ++passed) {
                QVERIFY(shown(overtime + passed) == shown(overtime));
            }
            QVERIFY2(shown(overtime + next) != shown(overtime), qPrintable(QString::number(overtime)));
        }
    }

    void nothingChangesOnceTimeIsUp() {
        // Negative time reads as zero, so from 0 down the digits stay the same. The empty optional
        // keeps "no further change" apart from a wait of some length.
        QCOMPARE(msUntilCountdownChanges(0, nullptr), std::nullopt);
        QCOMPARE(msUntilCountdownChanges(-1500, nullptr), std::nullopt);
    }
};

// No application object is created, as nothing here needs an event loop. The .moc include has to
// follow the class, whose Q_OBJECT code it defines.
QTEST_APPLESS_MAIN(TimeTextTest)
#include "tst_time_text.moc"
