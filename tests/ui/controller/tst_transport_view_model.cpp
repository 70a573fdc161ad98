/*
 * Drives the transport buttons through the view model and checks the outcome in the engine's
 * state. Each test starts from a new fixture holding timers A and B, with a view model built on
 * top of it. Time moves on the fixture's clock, so remaining times are exact, while the busy
 * period after a time button ends through the real event loop. Data rows carry the button press
 * itself as a function.
 */
#include "ui/common/palette.h"
#include "ui/controller/transport_view_model.h"
#include "view_model_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using chronel::models::RoomStatePtr;
using chronel::providers::RoomStateNotifier;
using chronel::tests::timer;
using chronel::tests::ViewModelFixture;
using chronel::ui::TransportViewModel;

// Lets a QVariant hold the room state pointer; QSignalSpy keeps the arguments of the signals it
// records as QVariants.
Q_DECLARE_METATYPE(chronel::models::RoomStatePtr)

using Press = std::function<void(TransportViewModel &)>;
// A test data column can only hold a type known to the meta-type system, and the tables below
// store a press in each row.
Q_DECLARE_METATYPE(Press)

class TransportViewModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewModelFixture> _fixture;
    std::unique_ptr<TransportViewModel> _transport;

    RoomStateNotifier &engine() { return _fixture->engine(); }
    // Computes what is left at the fixture's present time, so a running timer gives its live value
    // and not the one stored when it was started.
    std::int64_t remainingNow() {
        return _fixture->state().transport.liveRemainingMs(_fixture->clock.nowMs());
    }

private slots:
    void initTestCase() { qRegisterMetaType<RoomStatePtr>(); }

    // A of 60 s, current and stopped, then B of 120 s.
    void init() {
        _fixture = std::make_unique<ViewModelFixture>();
        QVERIFY(engine().replaceAllTimers({timer("A", 60'000), timer("B", 120'000)}).ok());
        _transport = std::make_unique<TransportViewModel>();
    }

    // The view model goes before the fixture whose engine it follows, the reverse of the order in
    // init.
    void cleanup() {
        _transport.reset();
        _fixture.reset();
    }

    void withoutACurrentTimerEveryButtonIsOff_data() {
        QTest::addColumn<Press>("press");
        QTest::newRow("previous") << Press([](TransportViewModel &t) { t.previous(); });
        QTest::newRow("start") << Press([](TransportViewModel &t) { t.togglePlay(); });
        QTest::newRow("reset") << Press([](TransportViewModel &t) { t.reset(); });
        QTest::newRow("next") << Press([](TransportViewModel &t) { t.next(); });
        QTest::newRow("+10s") << Press([](TransportViewModel &t) { t.addTime(10'000); });
        QTest::newRow("-1m") << Press([](TransportViewModel &t) { t.subtractTime(60'000); });
    }

    void withoutACurrentTimerEveryButtonIsOff() {
        QFETCH(Press, press);
        // The timers are cleared after the view model was built, so this also checks that it
        // follows the engine. The spy comes later still, so that the clearing itself is not
        // counted as a change.
        QVERIFY(engine().clearAllTimers().ok());
        QVERIFY(!_transport->hasCurrentTimer());
        QVERIFY(!_transport->adjustmentsEnabled());
        QSignalSpy changes(&engine(), &RoomStateNotifier::stateChanged);
        press(*_transport);
        QCOMPARE(changes.count(), 0);
        QVERIFY(!_transport->busy());
    }

    void adjustments_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<Press>("press");
        QTest::addColumn<qint64>("remainingMs");
        const auto add = [](qint64 ms) { return Press([ms](TransportViewModel &t) { t.addTime(ms); }); };
        const auto subtract = [](qint64 ms) {
            return Press([ms](TransportViewModel &t) { t.subtractTime(ms); });
        };
        QTest::newRow("+1s stopped") << false << qint64(0) << add(1'000) << qint64(61'000);
        // 60 s less 5 s elapsed leaves 55 s, and one minute more makes 115 s.
        QTest::newRow("+1m running") << true << qint64(5'000) << add(60'000) << qint64(115'000);
        QTest::newRow("-10s stopped") << false << qint64(0) << subtract(10'000) << qint64(50'000);
        // 60 s less 40 s elapsed leaves 20 s; taking off a minute stops at 0 and does not go
        // negative.
        QTest::newRow("-1m with 20 s left") << true << qint64(40'000) << subtract(60'000) << qint64(0);
        QTest::newRow("no amount") << false << qint64(0) << add(0) << qint64(60'000);
        // Subtracting -10 s must not turn into adding 10 s: the 60 s stay as they are.
        QTest::newRow("negative amount") << false << qint64(0) << subtract(-10'000) << qint64(60'000);
    }

    void adjustments() {
        QFETCH(bool, running);
        QFETCH(qint64, elapsedMs);
        QFETCH(Press, press);
        QFETCH(qint64, remainingMs);
        if (running) {
            _transport->togglePlay();
        }
        _fixture->clock.advance(elapsedMs);
        press(*_transport);
        QCOMPARE(remainingNow(), remainingMs);
        // An adjustment neither starts nor stops the timer, even when it brings the time left down
        // to 0.
        QCOMPARE(_fixture->state().transport.running, running);
    }

    void aBusyPeriodMakesOnePressOneChange() {
        QSignalSpy enabled(_transport.get(), &TransportViewModel::adjustmentsEnabledChanged);
        _transport->addTime(10'000);
        _transport->addTime(10'000);
        _transport->addTime(10'000);
        _transport->subtractTime(1'000);
        // Only the first press counts: 60 s plus 10 s. The two other additions and the subtraction
        // fall in the busy period and are dropped, not queued.
        QCOMPARE(remainingNow(), qint64(70'000));
        QVERIFY(_transport->busy());
        QVERIFY(!_transport->adjustmentsEnabled());
        QCOMPARE(enabled.count(), 1);

        // The busy period covers the time buttons only.
        _transport->togglePlay();
        QVERIFY(_fixture->state().transport.running);

        // Turns the event loop until the busy period is over; a plain QVERIFY would fail here at
        // once.
        QTRY_VERIFY(!_transport->busy());
        QVERIFY(_transport->adjustmentsEnabled());
        QCOMPARE(enabled.count(), 2);
        _transport->addTime(10'000);
        // The timer is running, but the fixture's clock has not been advanced, so the real wait
        // costs nothing: 70 s plus 10 s.
        QCOMPARE(remainingNow(), qint64(80'000));
    }

    void transportButtonsFollowTheEngine() {
        QVERIFY(_transport->hasCurrentTimer());
        QCOMPARE(_transport->playPauseIcon(), QStringLiteral("play"));
        QCOMPARE(_transport->playPauseColor(), chronel::ui::palette::green);
        QCOMPARE(_transport->playPauseTip(), QStringLiteral("Démarrer (Espace)"));

        QSignalSpy changes(_transport.get(), &TransportViewModel::runningChanged);
        _transport->togglePlay();
        QVERIFY(_fixture->state().transport.running);
        QVERIFY(_transport->running());
        QCOMPARE(_transport->playPauseIcon(), QStringLiteral("pause"));
        QCOMPARE(_transport->playPauseColor(), chronel::ui::palette::orange);
        QCOMPARE(_transport->playPauseTip(), QStringLiteral("Pause (Espace)"));
        QCOMPARE(changes.count(), 1);

        // A change that leaves the transport alone redraws nothing.
        engine().updateTimecode({.tc = "01:00:00:00"});
        QCOMPARE(changes.count(), 1);

        _fixture->clock.advance(15'000);
        _transport->togglePlay();
        QVERIFY(!_transport->running());
        // 60 s less the 15 s run before the pause. Once paused, the stored value itself is the
        // time left.
        QCOMPARE(_fixture->state().transport.remainingMs, qint64(45'000));

        _transport->next();
        QCOMPARE(_fixture->state().currentId.value_or(""), std::string("B"));
        _transport->subtractTime(20'000);
        _transport->reset();
        // B had been cut from 120 s to 100 s; reset gives back its full duration, and does so
        // although a time button was pressed just before.
        QCOMPARE(_fixture->state().transport.remainingMs, qint64(120'000));
        _transport->previous();
        QCOMPARE(_fixture->state().currentId.value_or(""), std::string("A"));
    }
};

QTEST_GUILESS_MAIN(TransportViewModelTest)
#include "tst_transport_view_model.moc"
