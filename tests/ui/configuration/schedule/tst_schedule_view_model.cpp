/*
 * Drives the schedule view model against a fixture whose clock is set by hand, so the expected
 * texts are exact. The first test is one continuous story, from no timers to a running show with
 * its plan changed and then cleared, and each step relies on the state left before it. The second
 * flips the on-the-clock switch and compares the view model with the application state.
 */
#include "ui/configuration/schedule/schedule_view_model.h"
#include "view_model_fixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace chronel;
using chronel::tests::timer;
using chronel::tests::ViewModelFixture;
using chronel::ui::ScheduleViewModel;

class ScheduleViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // The header follows the show and the plan, in local time.
    void headerFollowsTheShowAndThePlan() {
        ViewModelFixture fixture;
        // The five odd seconds show up in both plan differences below: 5:05 and 9:55.
        fixture.clock.set(QDateTime(QDate(2026, 12, 15), QTime(14, 0, 5)).toMSecsSinceEpoch());
        ScheduleViewModel schedule;
        QCOMPARE(schedule.timeOfDay(), QStringLiteral("14:00"));
        QCOMPARE(schedule.projectedEnd(), QString());
        QCOMPARE(schedule.planDifference(), QString());

        // 10 min + 20 min from 14:00:05 ends at 14:30:05, shown without seconds.
        QVERIFY(fixture.engine().replaceAllTimers({timer("A", 600'000), timer("B", 1'200'000)}).ok());
        QCOMPARE(schedule.projectedEnd(), QStringLiteral("Fin prévue 14:30"));
        QCOMPARE(schedule.planDifference(), QString());

        QVERIFY(schedule.setPlannedStart(QStringLiteral("13:55")));
        QCOMPARE(schedule.plannedStart(), QStringLiteral("13:55"));
        QCOMPARE(schedule.planDifference(), QStringLiteral("En retard de 5:05"));
        QVERIFY(schedule.late());
        QVERIFY(!schedule.setPlannedStart(QStringLiteral("25:00")));
        QCOMPARE(schedule.plannedStart(), QStringLiteral("13:55"));

        // Running, the end stays where it was; only the time of day moves.
        fixture.engine().start();
        fixture.clock.advance(60'000);
        schedule.refresh();
        QCOMPARE(schedule.timeOfDay(), QStringLiteral("14:01"));
        QCOMPARE(schedule.projectedEnd(), QStringLiteral("Fin prévue 14:30"));
        QCOMPARE(schedule.planDifference(), QStringLiteral("En retard de 5:05"));

        QVERIFY(schedule.setPlannedStart(QStringLiteral("14:10")));
        // Measured from the start at 14:00:05, not from the current 14:01:05, which would give
        // 8:55.
        QCOMPARE(schedule.planDifference(), QStringLiteral("En avance de 9:55"));
        QVERIFY(!schedule.late());
        QVERIFY(!schedule.overtime());
        schedule.setOvertime(true);
        QVERIFY(fixture.state().overtime);
        QVERIFY(schedule.overtime());
        // An empty text is accepted and removes the plan, whereas 25:00 was refused and left it
        // alone.
        QVERIFY(schedule.setPlannedStart(QString()));
        QCOMPARE(schedule.plannedStart(), QString());
        QCOMPARE(schedule.planDifference(), QString());
    }

    // On the clock and taken over, as the switch and the header's button do it.
    void onTheClockAndTakenOver() {
        ViewModelFixture fixture;
        ScheduleViewModel schedule;
        QSignalSpy changed(&schedule, &ScheduleViewModel::onTheClockChanged);
        QVERIFY(!schedule.onTheClock());
        schedule.setOnTheClock(true);
        QVERIFY(fixture.state().onTheClock);
        QVERIFY(schedule.onTheClock());
        // Repeating the same value must not signal: three calls, two changes.
        schedule.setOnTheClock(true);
        schedule.setOnTheClock(false);
        QVERIFY(!fixture.state().onTheClock);
        QVERIFY(!schedule.onTheClock());
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(ScheduleViewModelTest)
#include "tst_schedule_view_model.moc"
