/*
 * Checks the view model that names the timer the next GO would start, with its speaker, duration
 * and planned start. Each test builds a fixture, drives its engine by adding, selecting and
 * starting timers, then reads the texts back. The view model is handed nothing: what it shows
 * comes from the fixture's engine, so the fixture is declared first and, as locals die in reverse
 * order, outlives it.
 */
#include "models/chronel.h"
#include "providers/room_state_provider.h"
#include "ui/controller/next_timer_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace chronel;
using chronel::ui::NextTimerViewModel;

class NextTimerViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // Registers the shared state type with Qt, so that signals carrying it can be queued or
    // recorded.
    void initTestCase() { qRegisterMetaType<models::RoomStatePtr>(); }

    // The show before: "Ouverture" (Claire Martin, 5:00), "Table ronde" (30:00), "Clôture" (2:00).
    void showsTheTimerGoStarts_data() {
        QTest::addColumn<int>("current");      // -1: none current
        QTest::addColumn<int>("plannedStart"); // minutes after midnight; -1: no plan
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("details");
        QTest::newRow("none current: the first")
            << -1 << -1 << QStringLiteral("Ouverture") << QStringLiteral("Claire Martin · 5:00");
        QTest::newRow("after the first, without a speaker")
            << 0 << -1 << QStringLiteral("Table ronde") << QStringLiteral("30:00");
        // The third timer starts at 14:00 plus the 5:00 and 30:00 before it, hence 14:35.
        QTest::newRow("with a plan") << 1 << 14 * 60 << QStringLiteral("Clôture")
                                     << QStringLiteral("2:00 · début prévu 14:35");
        // 23:58 plus the first timer's 5:00 is 24:03, which wraps to 00:03.
        QTest::newRow("a plan across midnight") << 0 << 23 * 60 + 58 << QStringLiteral("Table ronde")
                                                << QStringLiteral("30:00 · début prévu 00:03");
        // With nothing left to start, the title becomes a notice and the details are empty.
        QTest::newRow("on the last") << 2 << -1 << QStringLiteral("Dernier timer du show") << QString();
    }

    void showsTheTimerGoStarts() {
        QFETCH(int, current);
        QFETCH(int, plannedStart);
        tests::ViewModelFixture fixture;
        const std::vector<models::Chronel> timers{
            models::Chronel::create(
                {.id = "A", .title = "Ouverture", .speaker = "Claire Martin", .durationMs = 300'000}),
            models::Chronel::create({.id = "B", .title = "Table ronde", .durationMs = 1'800'000}),
            models::Chronel::create({.id = "C", .title = "Clôture", .durationMs = 120'000})};
        for (const models::Chronel &timer : timers) {
            QVERIFY(fixture.engine().addTimer(timer).ok());
        }
        if (current >= 0) {
            fixture.engine().selectTimer(timers[static_cast<std::size_t>(current)].id);
        }
        if (plannedStart >= 0) {
            fixture.engine().setPlannedStart(plannedStart);
        }
        NextTimerViewModel next;
        QVERIFY(next.shown());
        QFETCH(QString, title);
        QFETCH(QString, details);
        QCOMPARE(next.title(), title);
        QCOMPARE(next.details(), details);
        // Index 2 is the last of the three; -1, 0 and 1 each leave a timer to start.
        QCOMPARE(next.hasNext(), current < 2);
    }

    // It follows the show: GO moves it on, and an empty show hides it.
    void followsTheShow() {
        tests::ViewModelFixture fixture;
        // Built while the show is still empty, so the later titles have to come from the engine's
        // changes.
        NextTimerViewModel next;
        QVERIFY(!next.shown());
        QVERIFY(
            fixture.engine().replaceAllTimers({tests::timer("A", 60'000), tests::timer("B", 60'000)}).ok());
        fixture.engine().selectTimer("A");
        QCOMPARE(next.title(), QStringLiteral("Timer B"));
        fixture.engine().startTimer("B");
        QCOMPARE(next.title(), QStringLiteral("Dernier timer du show"));
        QVERIFY(!next.hasNext());
        // The spy is set up after the title has settled, so it counts only what the blackout
        // causes.
        QSignalSpy title(&next, &NextTimerViewModel::titleChanged);
        fixture.engine().setBlackout(true);
        QCOMPARE(title.count(), 0); // a state that moves nothing here says nothing
        QVERIFY(fixture.engine().clearAllTimers().ok());
        QVERIFY(!next.shown());
    }
};

QTEST_GUILESS_MAIN(NextTimerViewModelTest)
#include "tst_next_timer_view_model.moc"
