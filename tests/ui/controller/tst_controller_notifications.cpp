/*
 * Applies one change at a time to a show of two timers and compares the exact list of properties
 * that the page's view models announce with the list expected for it. Each data row holds the
 * transport's starting state, the action and the expected names. The order of the set-up matters:
 * show, transport and view models are in place before the spy starts watching, so what it records
 * comes from the action alone.
 */
#include "property_notify_spy.h"
#include "ui/configuration/schedule/schedule_view_model.h"
#include "ui/controller/advanced_controls_view_model.h"
#include "ui/controller/controller_page_view_model.h"
#include "ui/controller/live_timer_view_model.h"
#include "ui/controller/message_controls_view_model.h"
#include "ui/controller/show_progress_view_model.h"
#include "ui/controller/transport_view_model.h"
#include "view_model_fixture.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace chronel;
using chronel::tests::PropertyNotifySpy;
using chronel::tests::ViewModelFixture;

namespace {

// The controller page's view models, as the window holds them.
struct Page {
    ui::ControllerPageViewModel page;
    ui::TransportViewModel transport;
    ui::LiveTimerViewModel live;
    ui::MessageControlsViewModel message;
    ui::AdvancedControlsViewModel advanced;
    ui::ShowProgressViewModel progress;
    ui::ScheduleViewModel schedule;
};

using Action = std::function<void(ViewModelFixture &, Page &)>;

} // namespace

// Lets QTest store an Action in a data column and QFETCH take it out again.
Q_DECLARE_METATYPE(Action)

// Each property speaks when its own value moved, and only then: a timecode frame or a running
// second redraws nothing else on the page.
class ControllerNotificationsTest : public QObject {
    Q_OBJECT

private slots:
    void eachPropertyNotifiesItsOwnChange_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<Action>("action");
        // Names are "view model.property", with the prefix given to spy.watch. The comparison is
        // of whole lists, so order counts: keep each list in alphabetical order.
        QTest::addColumn<QStringList>("notified");

        const Action timecodeFrame = [](ViewModelFixture &show, Page &) {
            show.engine().updateTimecode({.tc = "01:00:00:12"});
        };
        QTest::newRow("timecode frame, stopped") << false << timecodeFrame << QStringList{};
        QTest::newRow("timecode frame, running") << true << timecodeFrame << QStringList{};
        // What the countdown's ticker does when its digits flip.
        QTest::newRow("a running second flips")
            << true << Action([](ViewModelFixture &show, Page &page) {
                   // The clock moves only by hand here, so the three refreshes are called
                   // directly. The 10-minute timer goes from 10:00 to 09:59; the schedule is
                   // refreshed too, but none of its properties may speak.
                   show.clock.advance(1'000);
                   page.live.refresh();
                   page.progress.refresh();
                   page.schedule.refresh();
               })
            << QStringList{"live.text", "progress.elapsedTotalText", "progress.fraction", "progress.leftText",
                           "progress.percentText"};
        // No time passes on the clock, so the countdown and the progress figures stay silent.
        QTest::newRow("transport start")
            << false << Action([](ViewModelFixture &show, Page &) { show.engine().start(); })
            << QStringList{"transport.playPauseColor", "transport.playPauseIcon", "transport.playPauseTip",
                           "transport.running"};
        QTest::newRow("message shown") << false << Action([](ViewModelFixture &show, Page &) {
            show.engine().showMessage("Plus que 5 minutes", models::MessageColor::orange);
        }) << QStringList{"message.borderColor", "message.borderWidth", "message.cardColor",
                          "message.headerColor", "message.headerIcon",  "message.messageShown",
                          "message.titleColor"};
        QTest::newRow("blackout") << false << Action([](ViewModelFixture &show, Page &) {
            show.engine().setBlackout(true);
        }) << QStringList{"advanced.blackout", "advanced.blackoutColor", "advanced.blackoutIcon"};
        QTest::newRow("current timer renamed") << false << Action([](ViewModelFixture &show, Page &) {
            // Edits a copy that keeps its id, so the update finds the same timer. The speaker is
            // unchanged, which is why only the title is expected.
            models::Chronel renamed = (*show.state().timers)[0];
            renamed.title = "Ouverture";
            QVERIFY(show.engine().updateTimer(renamed).ok());
        }) << QStringList{"page.currentTitle"};
        // The total grows from 15 to 20 minutes while the current timer stays A, so no current
        // title or speaker is listed. Nothing has elapsed, so the fraction and the percentage do
        // not move either.
        QTest::newRow("timer added") << false << Action([](ViewModelFixture &show, Page &) {
            QVERIFY(show.engine().addTimer(tests::timer("C", 5 * 60'000)).ok());
        }) << QStringList{"page.clearConfirmText", "page.headerText",           "page.timerCount",
                          "progress.countText",    "progress.elapsedTotalText", "progress.leftText",
                          "progress.positionText", "schedule.projectedEnd"};
    }
    void eachPropertyNotifiesItsOwnChange() {
        ViewModelFixture show;
        models::Chronel first = tests::timer("A", 10 * 60'000);
        first.speaker = "Ada";
        QVERIFY(show.engine().replaceAllTimers({first, tests::timer("B", 5 * 60'000)}).ok());
        QFETCH(bool, running);
        // Started before the view models exist, so that the start itself is not counted among the
        // notifications.
        if (running) {
            show.engine().start();
        }
        // Declared after the fixture, and so destroyed before it.
        Page page;
        PropertyNotifySpy spy;
        spy.watch(QStringLiteral("page"), &page.page);
        spy.watch(QStringLiteral("transport"), &page.transport);
        spy.watch(QStringLiteral("live"), &page.live);
        spy.watch(QStringLiteral("message"), &page.message);
        spy.watch(QStringLiteral("advanced"), &page.advanced);
        spy.watch(QStringLiteral("progress"), &page.progress);
        spy.watch(QStringLiteral("schedule"), &page.schedule);

        QFETCH(Action, action);
        action(show, page);
        QFETCH(QStringList, notified);
        QCOMPARE(spy.take(), notified);
        // Checked in each row as well, even where notifications are expected: this second list has
        // to be empty.
        QCOMPARE(spy.unmoved(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(ControllerNotificationsTest)
#include "tst_controller_notifications.moc"
