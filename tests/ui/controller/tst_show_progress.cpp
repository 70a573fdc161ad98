/*
 * Checks how far through the show the progress panel says it is: elapsed and total time,
 * percentage, time left, position and bar colour. Most tests add timers to a fixture's engine,
 * select and start one, advance the fixture's clock by hand and refresh the panel before reading
 * it. Elapsed time is the durations before the current timer plus what that timer has used up. The
 * last test skips engine and panel and hands computeShowProgress states with odd values.
 */
#include "models/display/show_progress.h"
#include "ui/common/palette.h"
#include "ui/controller/show_progress_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <memory>

using chronel::models::Chronel;
using chronel::models::RoomState;
using chronel::models::ShowProgress;
using chronel::models::TransportState;
using chronel::tests::ViewModelFixture;
using chronel::ui::ShowProgressViewModel;
namespace palette = chronel::ui::palette;

namespace {

// In milliseconds, and 64 bits wide so that products of it match the qint64 columns.
constexpr qint64 minute = 60'000;

} // namespace

class ShowProgressTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    // Created after the fixture in init and released before it in cleanup, so it does not outlive
    // the engine it reads.
    std::unique_ptr<ShowProgressViewModel> _panel;

    // Ids are the positions "0", "1" and so on, so a test can select a timer by its index. A
    // failing QVERIFY here leaves this helper, not the test that called it.
    void addTimers(const QList<qint64> &durations) {
        for (int i = 0; i < durations.size(); ++i) {
            QVERIFY(_fixture->engine().addTimer(chronel::tests::timer(std::to_string(i), durations[i])).ok());
        }
    }

private slots:
    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        _panel = std::make_unique<ShowProgressViewModel>();
    }

    void cleanup() {
        _panel.reset();
        _fixture.reset();
    }

    // The show driven through the engine: the current timer (-1 none), then, when runMs is not
    // negative, started and left running that long.
    void panel_data() {
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<int>("current");
        // Values streamed into a row must have exactly the column's type, hence qint64(-1) and
        // 150'000LL below.
        QTest::addColumn<qint64>("runMs");
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("position"); // empty: no current timer, no position shown
        QTest::addColumn<QColor>("color");

        const QList<qint64> threeTens{10 * minute, 10 * minute, 10 * minute};
        // With no current timer nothing counts as elapsed and the whole show is still to come.
        QTest::newRow("no current timer") << threeTens << -1 << qint64(-1) << "0:00 / 30:00"
                                          << "0.0% complété"
                                          << "Reste: 30:00"
                                          << "3 timers au total"
                                          << "" << palette::green;
        // Selecting a timer counts the ones before it as done: 10 of 30 minutes, although nothing
        // has run.
        QTest::newRow("second of three, stopped at its full time")
            << threeTens << 1 << qint64(-1) << "10:00 / 30:00"
            << "33.3% complété"
            << "Reste: 20:00"
            << "3 timers au total"
            << "Timer 2 / 3" << palette::green;
        QTest::newRow("one timer, a quarter run")
            << QList<qint64>{10 * minute} << 0 << 150'000LL << "2:30 / 10:00"
            << "25.0% complété"
            << "Reste: 7:30"
            << "1 timer au total"
            << "Timer 1 / 1" << palette::green;
        QTest::newRow("42.5 percent") << QList<qint64>{40 * minute} << 0 << 17 * minute << "17:00 / 40:00"
                                      << "42.5% complété"
                                      << "Reste: 23:00"
                                      << "1 timer au total"
                                      << "Timer 1 / 1" << palette::green;
        // 599,999 of 1,200,000 ms is 49.9999 percent: the text rounds it to 50.0, but the colour
        // goes by the unrounded value and stays green. The 600,001 ms left read as 10:00.
        QTest::newRow("a millisecond short of half stays green")
            << QList<qint64>{10 * minute, 10 * minute} << 0 << 10 * minute - 1 << "9:59 / 20:00"
            << "50.0% complété"
            << "Reste: 10:00"
            << "2 timers au total"
            << "Timer 1 / 2" << palette::green;
        QTest::newRow("exactly half is orange")
            << QList<qint64>{10 * minute, 10 * minute} << 1 << qint64(-1) << "10:00 / 20:00"
            << "50.0% complété"
            << "Reste: 10:00"
            << "2 timers au total"
            << "Timer 2 / 2" << palette::orange;
        // 20 of 25 minutes is exactly 80 percent, so the limit itself already counts as red.
        QTest::newRow("80 percent is red")
            << QList<qint64>{10 * minute, 10 * minute, 5 * minute} << 2 << qint64(-1) << "20:00 / 25:00"
            << "80.0% complété"
            << "Reste: 5:00"
            << "3 timers au total"
            << "Timer 3 / 3" << palette::red;
        // From an hour on the texts gain an hours part, while the zero beside it keeps the short
        // form.
        QTest::newRow("an hour and a half in total")
            << QList<qint64>{30 * minute, 60 * minute} << -1 << qint64(-1) << "0:00 / 1:30:00"
            << "0.0% complété"
            << "Reste: 1:30:00"
            << "2 timers au total"
            << "" << palette::green;
        // Fifteen minutes on a ten-minute timer count as ten; the extra five do not eat into the
        // next timer.
        QTest::newRow("time up counts the whole timer, no more")
            << QList<qint64>{10 * minute, 10 * minute} << 0 << 15 * minute << "10:00 / 20:00"
            << "50.0% complété"
            << "Reste: 10:00"
            << "2 timers au total"
            << "Timer 1 / 2" << palette::orange;
        QTest::newRow("the last timer run out")
            << QList<qint64>{10 * minute} << 0 << 10 * minute << "10:00 / 10:00"
            << "100.0% complété"
            << "Reste: 0:00"
            << "1 timer au total"
            << "Timer 1 / 1" << palette::red;
    }
    void panel() {
        QFETCH(QList<qint64>, durations);
        QFETCH(int, current);
        QFETCH(qint64, runMs);
        addTimers(durations);
        // -1 selects nothing, which leaves the engine with no current timer.
        if (current >= 0) {
            _fixture->engine().selectTimer(std::to_string(current));
        }
        if (runMs >= 0) {
            _fixture->engine().start();
            _fixture->clock.advance(runMs);
            // The clock moves only when advanced by hand, and refresh makes the panel read it now
            // instead of at its next own update.
            _panel->refresh();
        }
        QVERIFY(_panel->visible());
        QTEST(_panel->elapsedTotalText(), "times");
        QTEST(_panel->percentText(), "percent");
        QTEST(_panel->leftText(), "left");
        QTEST(_panel->countText(), "count");
        QFETCH(QString, position);
        // An empty position in the data stands for no current timer, so the text is compared only
        // when there is one.
        QCOMPARE(_panel->hasCurrent(), !position.isEmpty());
        if (!position.isEmpty()) {
            QCOMPARE(_panel->positionText(), position);
        }
        QTEST(_panel->barColor(), "color");
    }

    void nothingToShow_data() {
        QTest::addColumn<QList<qint64>>("durations");
        QTest::newRow("empty list") << QList<qint64>{};
        // There are timers, but a total of zero leaves nothing to take a percentage of.
        QTest::newRow("durations summing to zero") << QList<qint64>{0, 0};
    }
    void nothingToShow() {
        QFETCH(QList<qint64>, durations);
        addTimers(durations);
        QVERIFY(!_panel->visible());
    }

    void pauseAndResumeKeepTheBar() {
        addTimers({10 * minute, 10 * minute});
        _fixture->engine().selectTimer("1");
        _fixture->engine().start();
        // The extra 250 ms do not show in the text, but they do in the fraction, so a pause that
        // rounded to whole seconds would move the bar and fail below.
        _fixture->clock.advance(3 * minute + 250);
        _panel->refresh();
        const QString running = _panel->elapsedTotalText();
        const double fraction = _panel->fraction();
        QCOMPARE(running, QStringLiteral("13:00 / 20:00"));
        _fixture->engine().pause();
        QCOMPARE(_panel->elapsedTotalText(), running);
        QCOMPARE(_panel->fraction(), fraction);
        // Five minutes pass while paused, and none of them may count.
        _fixture->clock.advance(5 * minute);
        _panel->refresh();
        QCOMPARE(_panel->fraction(), fraction);
        _fixture->engine().start();
        QCOMPARE(_panel->fraction(), fraction);
        _fixture->clock.advance(minute);
        _panel->refresh();
        // 13:00 before the pause plus one minute after it; the paused minutes are left out.
        QCOMPARE(_panel->elapsedTotalText(), QStringLiteral("14:00 / 20:00"));
    }

    void minuteAddedAtTheStartCountsNothingForAMinute() {
        addTimers({10 * minute});
        _fixture->engine().selectTimer("0");
        // The timer now has 11:00 remaining against a duration of 10:00. Elapsed is duration less
        // remaining and is held at zero, so it stays there until the added minute has run off.
        _fixture->engine().addTime(minute);
        _fixture->engine().start();
        _fixture->clock.advance(minute);
        _panel->refresh();
        QCOMPARE(_panel->elapsedTotalText(), QStringLiteral("0:00 / 10:00"));
        QCOMPARE(_panel->fraction(), 0.0);
        _fixture->clock.advance(30'000);
        _panel->refresh();
        // 9:30 remaining of 10:00, so the count has begun.
        QCOMPARE(_panel->elapsedTotalText(), QStringLiteral("0:30 / 10:00"));
    }

    void redrawsFromTheClockWithoutAChangeOfTheShow() {
        addTimers({10 * minute});
        _fixture->engine().selectTimer("0");
        _fixture->engine().start();
        QSignalSpy changed(_panel.get(), &ShowProgressViewModel::elapsedTotalTextChanged);
        _fixture->clock.advance(2 * minute);
        // Nothing calls refresh here: QTRY_COMPARE runs the event loop until the text matches or
        // it times out, so the panel has to update by itself.
        QTRY_COMPARE(_panel->elapsedTotalText(), QStringLiteral("2:00 / 10:00"));
        QVERIFY(!changed.isEmpty());
    }

    // States the engine never makes but a file or a future path could: the arithmetic holds.
    void unusualStates_data() {
        QTest::addColumn<QList<qint64>>("durations");
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("position");

        // This is 2 to the power of 62, so two of them add up to one more than a qint64 can hold.
        constexpr qint64 huge = std::numeric_limits<qint64>::max() / 2 + 1;
        // The id is set, so there is still a current timer, but it is found nowhere: position 0
        // and nothing elapsed.
        QTest::newRow("current id naming no timer gives Timer 0")
            << QList<qint64>{minute, minute} << "gone" << minute << true << qint64(0) << 0;
        // The negative duration is summed as it stands: -5 minutes plus the 10 - 4 = 6 used of the
        // current one leaves 1.
        QTest::newRow("negative duration before the current one")
            << QList<qint64>{-5 * minute, 10 * minute} << "1" << 4 * minute << true << minute << 2;
        // The total is 10 - 1 = 9 minutes, and the elapsed time comes to that total.
        QTest::newRow("negative duration of the current one")
            << QList<qint64>{10 * minute, -minute} << "1" << qint64(0) << true << 9 * minute << 2;
        // The sum stops at the largest value instead of wrapping round to a negative one.
        QTest::newRow("durations past 64 bits") << QList<qint64>{huge, huge, minute} << "2" << qint64(0)
                                                << true << std::numeric_limits<qint64>::max() << 3;
        // A total below zero hides the panel, so the test returns before it looks at the last two
        // columns.
        QTest::newRow("negative total")
            << QList<qint64>{-minute} << "0" << qint64(0) << false << qint64(0) << 0;
        // 1 - 3 is -2 minutes, which is raised to zero.
        QTest::newRow("remaining above the duration")
            << QList<qint64>{minute} << "0" << 3 * minute << true << qint64(0) << 1;
    }
    void unusualStates() {
        QFETCH(QList<qint64>, durations);
        QFETCH(QString, currentId);
        QFETCH(qint64, remainingMs);
        std::vector<Chronel> timers;
        for (int i = 0; i < durations.size(); ++i) {
            timers.push_back(chronel::tests::timer(std::to_string(i), durations[i]));
        }
        // Put together directly, since the engine would not produce these combinations.
        const RoomState state =
            RoomState::initial(0).copyWith({.currentId = currentId.toStdString(),
                                            .timers = chronel::models::makeTimerList(std::move(timers)),
                                            .transport = TransportState::stopped(remainingMs)});
        const ShowProgress progress = chronel::models::computeShowProgress(state, 0);
        QTEST(progress.visible, "visible");
        if (!progress.visible) {
            return;
        }
        QFETCH(qint64, elapsedMs);
        QCOMPARE(static_cast<qint64>(progress.elapsedMs), elapsedMs);
        QTEST(progress.position, "position");
        QVERIFY(progress.hasCurrent);
        // Holds in the clamped cases too: elapsed and left still add up to the total.
        QCOMPARE(progress.leftMs, progress.totalMs - progress.elapsedMs);
        QVERIFY(progress.fraction >= 0.0 && progress.fraction <= 1.0);
    }
};

QTEST_GUILESS_MAIN(ShowProgressTest)
#include "tst_show_progress.moc"
