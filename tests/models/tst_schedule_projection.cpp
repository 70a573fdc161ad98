/*
 * Checks when a running order is projected to end and how that compares with its plan. The tests
 * build a RoomState from timers, a transport and perhaps a planned start, call projectSchedule
 * with a given instant and UTC offset, and compare the texts made from the result. Rows in local
 * time are turned into instants by local(), so the expected texts belong to fixed moments. One
 * table comes from a JSON case file; the smaller tests cover parsing a time of day and the planned
 * start of the single timers.
 */
#include "models/schedule/schedule_projection.h"

#include "cases/case_file.h"

#include <QTest>

#include <vector>

using namespace chronel::models;

namespace {

// 15 December 2026, 00:00 UTC.
constexpr std::int64_t midnightUtc = 1'797'292'800'000;
// The type matters: a value streamed into a row must have exactly its column's type, which is why
// bare zeros in the rows are written qint64(0).
constexpr qint64 minute = 60'000;
constexpr qint64 hour = 60 * minute;

// A local time of the day after midnightUtc (a negative one is the day before), as an instant.
std::int64_t local(std::int64_t ms, std::int64_t utcOffsetMs) {
    // Local time is UTC plus the offset, so the offset is taken off: 14:00 at an offset of one
    // hour is 13:00 UTC.
    return midnightUtc + ms - utcOffsetMs;
}

// "t<i>", appended: GCC 12 at -O3 warns falsely on a literal + std::string (PR 105651).
std::string idOf(int i) {
    std::string id(1, 't');
    id += std::to_string(i);
    return id;
}

} // namespace

class ScheduleProjectionTest : public QObject {
    Q_OBJECT

private slots:
    void timeOfDay_data() {
        QTest::addColumn<QString>("text");
        // -1 marks a refused text; it cannot be mistaken for a result, as valid ones run from 0 to
        // 1439.
        QTest::addColumn<int>("minutes");
        QTest::newRow("midnight") << "00:00" << 0;
        QTest::newRow("last minute") << "23:59" << 1439;
        QTest::newRow("afternoon") << "17:42" << 1062;
        QTest::newRow("hour 24") << "24:00" << -1;
        QTest::newRow("minute 60") << "12:60" << -1;
        // The hour needs two digits, so that an accepted text and its formatted form are the same.
        QTest::newRow("one hour digit") << "9:30" << -1;
        QTest::newRow("seconds") << "09:30:00" << -1;
        QTest::newRow("letters") << "ab:cd" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void timeOfDay() {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const std::optional<int> parsed = parseTimeOfDay(text.toStdString());
        QCOMPARE(parsed.value_or(-1), minutes);
        if (parsed) {
            QCOMPARE(QString::fromStdString(formatTimeOfDay(*parsed)), text);
        }
    }

    // A running order of 10, 20 and 30 minutes unless the row says otherwise; times are local.
    void projection_data() {
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<int>("current"); // -1: none
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("remaining"); // at the start instant, or stopped
        QTest::addColumn<qint64>("startedAgo");
        QTest::addColumn<QString>("plan"); // "" for none
        QTest::addColumn<qint64>("now");   // local time
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("endText");
        QTest::addColumn<QString>("planText");

        const QList<qint64> order{10 * minute, 20 * minute, 30 * minute};
        QTest::newRow("empty order") << QList<qint64>{} << -1 << false << qint64(0) << qint64(0) << "14:00"
                                     << 14 * hour << qint64(0) << ""
                                     << "";
        QTest::newRow("nothing selected: the whole order")
            << order << -1 << false << qint64(0) << qint64(0) << "" << 14 * hour << qint64(0)
            << "Fin prévue 15:00"
            << "";
        // Left to run are 15 minutes of the second timer and the 30 of the third, so 14:00 becomes
        // 14:45. The plan ends at 13:30 + 60 minutes = 14:30, hence 15 minutes late.
        QTest::newRow("paused in the middle, late") << order << 1 << false << 15 * minute << qint64(0)
                                                    << "13:30" << 14 * hour << hour << "Fin prévue 14:45"
                                                    << "En retard de 15:00";
        QTest::newRow("running, early") << order << 0 << true << 10 * minute << 2 * minute << "14:00"
                                        << 14 * hour << -5 * hour << "Fin prévue 14:58"
                                        << "En avance de 2:00";
        // The first timer is 4:24 past its end and counts as 0 left, not as a negative rest. The
        // 20 minutes of the second run from 14:00:12 to 14:20:12, while the plan ends at 13:46 +
        // 30 minutes = 14:16, hence 4:12.
        QTest::newRow("overtime pushes the end")
            << QList<qint64>{10 * minute, 20 * minute} << 0 << true << 10 * minute << 14 * minute + 24'000
            << "13:46" << 14 * hour + 12'000 << qint64(0) << "Fin prévue 14:20"
            << "En retard de 4:12";
        QTest::newRow("on time") << order << 0 << false << 10 * minute << qint64(0) << "14:00" << 14 * hour
                                 << qint64(0) << "Fin prévue 15:00"
                                 << "À l'heure";
        // The end is 14:59:59.001 and its text drops the seconds, so it reads 14:59. The 999 ms
        // are less than a whole second and count as on time.
        QTest::newRow("less than a second early is on time")
            << order << 0 << true << 10 * minute << qint64(999) << "14:00" << 14 * hour << qint64(0)
            << "Fin prévue 14:59"
            << "À l'heure";
        QTest::newRow("an hour and more late") << order << 0 << false << 10 * minute << qint64(0) << "12:57"
                                               << 14 * hour + 3'000 << qint64(0) << "Fin prévue 15:00"
                                               << "En retard de 1:03:03";
        // The plan started the day before: 23:30 + 1 hour is 00:30, and the end is 00:10 + 25
        // minutes = 00:35. Taking 23:30 as the coming evening would make the show almost a day
        // early.
        QTest::newRow("started before midnight, ending after")
            << QList<qint64>{hour} << 0 << true << hour << 35 * minute << "23:30" << 10 * minute << 2 * hour
            << "Fin prévue 00:35"
            << "En retard de 5:00";
        // The other way round: at 23:50 the planned 00:15 belongs to the next day, so the plan
        // ends at 00:45 and the show at 00:20.
        QTest::newRow("planned after midnight, before it now")
            << QList<qint64>{30 * minute} << 0 << false << 30 * minute << qint64(0) << "00:15" << -10 * minute
            << qint64(0) << "Fin prévue 00:20"
            << "En avance de 25:00";
    }
    void projection() {
        QFETCH(QList<qint64>, durations);
        QFETCH(int, current);
        QFETCH(bool, running);
        QFETCH(qint64, remaining);
        QFETCH(qint64, startedAgo);
        QFETCH(QString, plan);
        QFETCH(qint64, now);
        QFETCH(qint64, offset);
        QFETCH(QString, endText);
        QFETCH(QString, planText);

        const std::int64_t nowMs = local(now, offset);
        std::vector<Chronel> timers;
        for (int i = 0; i < durations.size(); ++i) {
            timers.push_back(Chronel::create({.id = idOf(i), .durationMs = durations[i]}));
        }
        // startedAt is set only for a running transport; the time since then comes off
        // remainingMs.
        RoomState state = RoomState::initial(nowMs).copyWith(
            {.overtime = true,
             .timers = makeTimerList(std::move(timers)),
             .transport = TransportState{
                 .running = running,
                 .startedAt = running ? std::optional<std::int64_t>(nowMs - startedAgo) : std::nullopt,
                 .remainingMs = remaining}});
        if (current >= 0) {
            state.currentId = idOf(current);
        }
        // An empty text does not parse, so a row without a plan leaves the field empty.
        state.plannedStartMinutes = parseTimeOfDay(plan.toStdString());

        const ScheduleProjection projection = projectSchedule(state, nowMs, offset);
        QCOMPARE(QString::fromStdString(projectedEndText(projection, offset)), endText);
        QCOMPARE(QString::fromStdString(planDifferenceText(projection)), planText);
        // The check relies on both ends being set whenever there is a difference. The difference
        // is signed: positive is late, negative is early.
        if (projection.lateByMs) {
            QCOMPARE(*projection.plannedEndMs + *projection.lateByMs, *projection.projectedEndMs);
        }
    }

    // The rows the display page's schedule module runs too (tests/cases/schedule_plan.json): a
    // stopped current timer at zero, the only one of the order, so the projected end is now.
    void planAgainstProjection_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("projectedEnd");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<qint64>("lateBy");
        QTest::addColumn<QString>("planText");
        const Json cases = chronel::testing::readCaseFile("schedule_plan.json");
        QVERIFY(cases.is_object());
        for (const Json &row : cases.at("cases")) {
            // A null late_by_ms means that no difference is expected. The hasPlan column keeps
            // this apart from a plan met exactly, whose difference is also 0.
            const Json &late = row.at("late_by_ms");
            QTest::newRow(row.at("name").get<std::string>().c_str())
                << QString::fromStdString(row.at("planned_start").get<std::string>())
                << row.at("total_ms").get<qint64>() << row.at("projected_end").get<qint64>()
                << row.at("utc_offset_ms").get<qint64>() << !late.is_null()
                << (late.is_null() ? qint64(0) : late.get<qint64>())
                << QString::fromStdString(row.at("plan_text").get<std::string>());
        }
    }
    void planAgainstProjection() {
        QFETCH(QString, plan);
        QFETCH(qint64, total);
        QFETCH(qint64, projectedEnd);
        QFETCH(qint64, offset);
        QFETCH(bool, hasPlan);
        QFETCH(qint64, lateBy);
        QFETCH(QString, planText);
        // The transport holds 0 ms, so total has no part in the projected end; it only moves the
        // planned end.
        RoomState state =
            RoomState::initial(projectedEnd)
                .copyWith({.currentId = "only",
                           .timers = makeTimerList({Chronel::create({.id = "only", .durationMs = total})}),
                           .transport = TransportState::stopped(0)});
        state.plannedStartMinutes = parseTimeOfDay(plan.toStdString());
        const ScheduleProjection projection = projectSchedule(state, projectedEnd, offset);
        QCOMPARE(projection.projectedEndMs, std::optional<std::int64_t>(projectedEnd));
        QCOMPARE(projection.lateByMs.has_value(), hasPlan);
        QCOMPARE(projection.lateByMs.value_or(0), lateBy);
        QCOMPARE(QString::fromStdString(planDifferenceText(projection)), planText);
    }

    void plannedStartOfEachTimer() {
        RoomState state = RoomState::initial(0).copyWith(
            {.timers = makeTimerList({Chronel::create({.durationMs = 90 * minute}),
                                      Chronel::create({.durationMs = 45 * minute}),
                                      Chronel::create({.durationMs = 5 * minute})})});
        QVERIFY(plannedStartsOfTimers(state).empty());
        state.plannedStartMinutes = parseTimeOfDay("22:30");
        // A start is the one before it plus the earlier timer's duration: 22:30, 24:00, 24:45. The
        // values count from the day's midnight and go past 24 hours without wrapping.
        const std::vector<std::int64_t> expected{22 * hour + 30 * minute, 24 * hour, 24 * hour + 45 * minute};
        QCOMPARE(plannedStartsOfTimers(state), expected);
        // local() takes the hour of offset off and timeOfDayText puts it back. The 32'999 ms are
        // cut to 32 seconds, not rounded to 33.
        QCOMPARE(QString::fromStdString(timeOfDayText(local(13 * hour + 5 * minute + 32'999, hour), hour)),
                 QStringLiteral("13:05:32"));
    }
};

QTEST_APPLESS_MAIN(ScheduleProjectionTest)
#include "tst_schedule_projection.moc"
