#include "models/clock.h"
#include "models/display/timer_face.h"
#include "models/schedule/schedule_projection.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/server/local_time.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>

using namespace chronel;
using namespace chronel::models;
using chronel::providers::Container;
using chronel::providers::RoomStateNotifier;

Q_DECLARE_METATYPE(chronel::models::TimerKind)

namespace {

// 2026-06-10 13:59:00 in Paris (summer time, UTC+2).
constexpr std::int64_t june10At1359 = 1'781'092'740'000;

std::optional<EndAction> actionOf(int index) {
    return index < 0 ? std::nullopt : std::optional<EndAction>(static_cast<EndAction>(index));
}

} // namespace

// What each kind of timer does at zero with each end action (its own or the show's), what the
// until timer's time of day comes to across midnight and the changes of summer time, and the
// starts on the clock. The show's time zone is Paris, set here.
class EndActionsTest : public QObject {
    Q_OBJECT

private:
    ManualClock _clock{june10At1359};
    std::unique_ptr<Container> _container;

    RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    const RoomState &state() { return *engine().state(); }
    [[nodiscard]] TimerFace face() {
        const Chronel *current = state().currentTimer();
        return current == nullptr
                   ? TimerFace{}
                   : timerFace(state(), *current, _clock.nowMs(), services::localUtcOffsetMs(_clock.nowMs()));
    }
    [[nodiscard]] QTimer *namedTimer(const char *name) {
        return engine().findChild<QTimer *>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() {
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void init() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _clock.set(june10At1359);
        _container = std::make_unique<Container>(_clock);
    }

    void cleanup() { _container.reset(); }

    // Timer A of the kind (10 s to its zero) with the end action, B a countdown of 20 s after it;
    // A runs to its zero, the engine checks at that instant, and the test looks 2 s later.
    void eachKindAndEndAction_data() {
        QTest::addColumn<TimerKind>("kind");
        QTest::addColumn<std::int64_t>("durationMs");
        QTest::addColumn<int>("action"); // an EndAction, or -1 for none: the show's default
        QTest::addColumn<bool>("autoAdvance");
        QTest::addColumn<bool>("overtime");
        QTest::addColumn<bool>("armed"); // the engine waits for the zero with a timer of its own
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("digits"); // empty: hidden
        QTest::addColumn<QString>("endText");

        struct Kind {
            const char *name;
            TimerKind kind;
            std::int64_t durationMs;
            const char *atTarget; // what a stopped A shows at its zero
            const char *counted;  // what A shows 2 s past zero while it counts on
        };
        const Kind kinds[] = {{"countdown", TimerKind::countdown, 10'000, "00:00", "+00:02"},
                              {"until", TimerKind::until, 0, "00:00", "+00:02"},
                              {"countup", TimerKind::countup, 10'000, "00:10", "00:12"}};
        for (const Kind &k : kinds) {
            const auto row = [&](const char *action, int index, bool autoAdvance, bool overtime) {
                return &(QTest::newRow((std::string(k.name) + " " + action).c_str())
                         << k.kind << k.durationMs << index << autoAdvance << overtime);
            };
            *row("stop", int(EndAction::stop), true, false) << true << "A" << false << k.atTarget << "";
            *row("overtime", int(EndAction::overtime), true, false)
                << false << "A" << true << k.counted << "";
            *row("select next", int(EndAction::selectNext), false, false) << true << "B" << false << "00:20"
                                                                          << "";
            *row("start next", int(EndAction::startNext), false, true) << true << "B" << true << "00:18"
                                                                       << "";
            *row("hide", int(EndAction::hide), false, true) << true << "A" << false << ""
                                                            << "Merci !";
            // The show's defaults, when the timer has no choice of its own.
            *row("default: stands at zero", -1, false, false) << false << "A" << true << k.atTarget << "";
            *row("default: automatic advance", -1, true, false) << true << "B" << true << "00:18"
                                                                << "";
            *row("default: overtime", -1, false, true) << false << "A" << true << k.counted << "";
        }
        // Kinds that never reach a zero do nothing of their action.
        QTest::newRow("countup without target")
            << TimerKind::countup << std::int64_t{0} << int(EndAction::startNext) << true << false << false
            << "A" << true << "00:12"
            << "";
        QTest::newRow("clock") << TimerKind::clock << std::int64_t{0} << int(EndAction::startNext) << true
                               << false << false << "A" << true << "13:59:12"
                               << "";
        QTest::newRow("none") << TimerKind::none << std::int64_t{0} << int(EndAction::startNext) << true
                              << false << false << "A" << true << ""
                              << "";
    }
    void eachKindAndEndAction() {
        QFETCH(TimerKind, kind);
        QFETCH(std::int64_t, durationMs);
        QFETCH(int, action);
        QFETCH(bool, autoAdvance);
        QFETCH(bool, overtime);
        QFETCH(bool, armed);
        QFETCH(QString, current);
        QFETCH(bool, running);
        QFETCH(QString, digits);
        QFETCH(QString, endText);

        const Chronel a = Chronel::create({.id = "A",
                                           .title = "A",
                                           .durationMs = durationMs,
                                           .kind = kind,
                                           .endTimeMs = 14 * 3'600'000 - 60'000 + 10'000, // 13:59:10
                                           .endAction = actionOf(action),
                                           .endText = "Merci !"});
        const Chronel b = Chronel::create({.id = "B", .title = "B", .durationMs = 20'000});
        QVERIFY(engine().replaceAllTimers({a, b}).ok());
        engine().updateSettings({.autoAdvance = autoAdvance, .overtime = overtime});
        engine().start();
        QCOMPARE(state().transport.running, true);
        QTimer *end = namedTimer("endOfTimer");
        QCOMPARE(end->isActive(), armed);
        if (armed) {
            QCOMPARE(end->interval(), 10'000);
        }

        _clock.advance(10'000);
        engine()._checkAutoAdvance();
        engine()._checkAutoAdvance(); // the second tick source, right after: nothing more
        _clock.advance(2'000);
        engine()._checkAutoAdvance();

        QCOMPARE(QString::fromStdString(state().currentId.value_or("")), current);
        QCOMPARE(state().transport.running, running);
        const TimerFace shown = face();
        QCOMPARE(QString::fromStdString(shown.digits), digits);
        QCOMPARE(shown.hidden, digits.isEmpty());
        QCOMPARE(QString::fromStdString(shown.endText), endText);
    }

    // The time left of an until timer is taken from the clock when it is selected and again when
    // it starts, in the show's time zone: a late start shortens it, midnight and the changes of
    // summer time count the hours the clock really runs.
    void untilEndsAtItsTimeOfDay_data() {
        QTest::addColumn<std::int64_t>("startAt");
        QTest::addColumn<QString>("endTime");
        QTest::addColumn<std::int64_t>("remainingMs");
        QTest::newRow("ten minutes ahead")
            << std::int64_t{1'781'092'200'000} << "14:00" << std::int64_t{600'000};
        QTest::newRow("started five minutes late")
            << std::int64_t{1'781'092'500'000} << "14:00" << std::int64_t{300'000};
        QTest::newRow("started after its end")
            << std::int64_t{1'781'093'100'000} << "14:00" << std::int64_t{0};
        QTest::newRow("with seconds") << june10At1359 << "14:00:30" << std::int64_t{90'000};
        QTest::newRow("across midnight")
            << std::int64_t{1'781'128'200'000} << "00:10" << std::int64_t{1'200'000};
        // 01:30 CET to 03:30 CEST: the clock skips 02:00 to 03:00.
        QTest::newRow("summer time begins")
            << std::int64_t{1'774'744'200'000} << "03:30" << std::int64_t{3'600'000};
        // 01:30 CEST to 03:30 CET: the clock reads 02:00 to 03:00 twice.
        QTest::newRow("summer time ends")
            << std::int64_t{1'792'884'600'000} << "03:30" << std::int64_t{10'800'000};
    }
    void untilEndsAtItsTimeOfDay() {
        QFETCH(std::int64_t, startAt);
        QFETCH(QString, endTime);
        QFETCH(std::int64_t, remainingMs);
        const Chronel until = Chronel::fromJson(
            {{"id", "U"}, {"title", "Jusqu'à"}, {"kind", "until"}, {"end_time", endTime.toStdString()}});
        // Selected an hour before the start: the time left is read again when it starts.
        _clock.set(startAt - 3'600'000);
        QVERIFY(engine().replaceAllTimers({until}).ok());
        _clock.set(startAt);
        engine().start();
        QCOMPARE(state().transport.remainingMs, remainingMs);
        QCOMPARE(*state().transport.startedAt, startAt);
        engine().reset();
        QCOMPARE(state().transport.remainingMs, remainingMs);
    }

    // A fixed start on the clock: nothing running, the timer starts on the dot; another timer
    // running, it follows that one's end action as if it had reached zero.
    void fixedStartOnTheClock_data() {
        QTest::addColumn<bool>("onTheClock");
        QTest::addColumn<bool>("aRuns");
        QTest::addColumn<int>("aAction");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("running");
        QTest::newRow("nothing runs") << true << false << -1 << "B" << true;
        QTest::newRow("running timer starts the next")
            << true << true << int(EndAction::startNext) << "B" << true;
        QTest::newRow("running timer selects the next")
            << true << true << int(EndAction::selectNext) << "B" << false;
        QTest::newRow("running timer stops at zero") << true << true << int(EndAction::stop) << "A" << true;
        QTest::newRow("running timer counts on") << true << true << int(EndAction::overtime) << "A" << true;
        QTest::newRow("running timer hides") << true << true << int(EndAction::hide) << "A" << true;
        QTest::newRow("running timer stands at zero") << true << true << -1 << "A" << true;
        QTest::newRow("operator has taken over") << false << false << -1 << "A" << false;
    }
    void fixedStartOnTheClock() {
        QFETCH(bool, onTheClock);
        QFETCH(bool, aRuns);
        QFETCH(int, aAction);
        QFETCH(QString, current);
        QFETCH(bool, running);
        _clock.set(june10At1359 + 59'000); // 13:59:59
        const Chronel a =
            Chronel::create({.id = "A", .title = "A", .durationMs = 600'000, .endAction = actionOf(aAction)});
        const Chronel b = Chronel::fromJson(
            {{"id", "B"}, {"title", "B"}, {"duration_ms", 300'000}, {"fixed_start", "14:00"}});
        QVERIFY(engine().replaceAllTimers({a, b}).ok());
        if (aRuns) {
            engine().start();
        }
        engine().setOnTheClock(onTheClock);
        QTimer *clockStart = namedTimer("clockStart");
        QCOMPARE(clockStart->isActive(), onTheClock);
        if (onTheClock) {
            QCOMPARE(clockStart->interval(), 1'000);
        }
        _clock.advance(1'000);
        engine()._checkClockStarts();
        QCOMPARE(QString::fromStdString(state().currentId.value_or("")), current);
        QCOMPARE(state().transport.running, running);
        if (current == QLatin1String("B") && running) {
            QCOMPARE(*state().transport.startedAt, june10At1359 + 60'000);
            QCOMPARE(state().transport.remainingMs, std::int64_t{300'000});
        }
        // Done with: the same start does not fire again, and the next is tomorrow's.
        const RoomStatePtr after = engine().state();
        _clock.advance(1'000);
        engine()._checkClockStarts();
        QCOMPARE(engine().state(), after);
        if (onTheClock) {
            QCOMPARE(clockStart->interval(), RoomStateNotifier::endOfTimerMaxWaitMs);
        }
    }

    // On the clock with a planned start, each timer without a fixed start starts at its planned
    // start; a start missed while the show was off the clock is not caught up.
    void plannedStartsOnTheClock() {
        const auto timer = [](const char *id) {
            return Chronel::create({.id = id, .title = id, .durationMs = 60'000});
        };
        QVERIFY(engine().replaceAllTimers({timer("A"), timer("B"), timer("C")}).ok());
        engine().updateSettings({.plannedStartMinutes = std::optional<int>(14 * 60)});
        _clock.set(june10At1359 + 60'000 + 500); // 14:00:00.5, before the show goes on the clock
        engine().setOnTheClock(true);
        engine()._checkClockStarts();
        QVERIFY(!state().transport.running);

        _clock.set(june10At1359 + 120'000); // 14:01, B's planned start
        engine()._checkAutoAdvance();
        QCOMPARE(state().currentId.value_or(""), std::string("B"));
        QVERIFY(state().transport.running);
        // A was never started: it stood stopped, so B starts.
        _clock.advance(60'000); // 14:02, C's; B at zero stands there, so C starts too
        engine()._checkClockStarts();
        QCOMPARE(state().currentId.value_or(""), std::string("C"));
        QCOMPARE(*state().transport.startedAt, june10At1359 + 180'000);

        engine().setOnTheClock(false);
        QVERIFY(!namedTimer("clockStart")->isActive());
    }
};

QTEST_GUILESS_MAIN(EndActionsTest)
#include "tst_end_actions.moc"
