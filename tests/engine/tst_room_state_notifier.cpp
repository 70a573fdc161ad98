/*
 * Drives one RoomStateNotifier through its operations and checks the states it publishes, its
 * signals, log lines and files. Time comes from a clock moved by hand, so a test can jump to the
 * exact millisecond a timer ends and then call the engine's check itself; tests that wait on the
 * event loop exercise the engine's own QTimers. Before each test the data folder is emptied and a
 * new Container is built, and restart() builds another over the files left on disk, which is how
 * saving and loading are tested. States are immutable snapshots held by shared pointer, so several
 * tests compare pointers to tell whether anything was published.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/storage/storage_service.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

using namespace chronel;
using namespace chronel::models;
using chronel::providers::Container;
using chronel::providers::RoomStateNotifier;

// Lets a RoomStatePtr travel inside a QVariant, which is how QSignalSpy keeps signal arguments and
// how value<RoomStatePtr>() takes them out again.
Q_DECLARE_METATYPE(chronel::models::RoomStatePtr)

namespace {

// The title is built from the id, and the undo labels quote the title: timer("B", ...) is "Timer
// B", so its deletion reads "Timer « Timer B » supprimé". Changing the title here breaks those
// expected texts.
Chronel timer(const std::string &id, std::int64_t durationMs) {
    return Chronel::create({.id = id, .title = "Timer " + id, .durationMs = durationMs});
}

// The folder QStandardPaths gives this test process. init() deletes it with everything in it
// before each test, so nothing that must last may be kept there.
QString dataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Replaces a file of the data folder whole. The engine reads its files when it is created, so a
// test calls restart() after this to have the bytes loaded. The QFile closes as it leaves scope,
// which flushes the bytes before the caller goes on. A failed QVERIFY marks the test as failed but
// returns only from this helper, not from the test that called it.
void writeFile(const QString &name, const QByteArray &bytes) {
    QDir().mkpath(dataDirectory());
    QFile file(dataDirectory() + QStringLiteral("/") + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The running order as one string, "ABC" for timers A, B and C, so that one comparison covers both
// content and order. It stays readable only while the ids are single letters; a generated id is 36
// characters long.
std::string ids(const RoomState &state) {
    std::string text;
    for (const Chronel &t : *state.timers) {
        text += t.id;
    }
    return text;
}

// The lines of the engine's ticks and heartbeat, without those of the timecode connection that
// comes 100 ms after creation (a slow run can pass that mark while a test waits).
std::vector<std::string> engineLines(const LogCapture &log) {
    std::vector<std::string> lines;
    for (const std::string &line : log.lines()) {
        if (line.starts_with("🔄") || line.starts_with("💓")) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace

// Each private slot is a test run by Qt Test between init() and cleanup(). A slot ending in _data
// fills the rows for the slot of the same name, which then runs once per row, with init() and
// cleanup() around each row too.
class RoomStateNotifierTest : public QObject {
    Q_OBJECT

private:
    // Declared before _container so that it is destroyed after it: the engine goes on reading this
    // clock after construction, which is why moving it here changes what the engine computes.
    ManualClock _clock{1'700'000'000'000};
    std::unique_ptr<Container> _container;

    RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    // The reference is to the state current at the time of the call. A change publishes a new
    // object and leaves the old one as it was, so call this again after each operation; to hold a
    // state across changes, keep the RoomStatePtr, as
    // synchronizedStateIsRebasedWithoutChangingTheState does.
    const RoomState &state() { return *engine().state(); }

    // A fresh engine over the files as they are on disk.
    void restart() {
        // The old engine goes first. Assigning the new one directly would build it, and load the
        // files, while the old one was still alive over the same folder.
        _container.reset();
        _container = std::make_unique<Container>(_clock);
    }

    // A, B, C of 10 s, 20 s and 30 s, with A selected.
    void threeTimers() {
        // Replacing the list selects its first timer, stopped at its whole duration, so tests can
        // call start() right after. It is also a step of the undo history, which the tests that
        // count steps have to allow for.
        QVERIFY(engine().replaceAllTimers({timer("A", 10'000), timer("B", 20'000), timer("C", 30'000)}).ok());
    }

private slots:
    void initTestCase() { qRegisterMetaType<RoomStatePtr>(); }

    // The order matters: the files are deleted and the clock set back before restart() creates the
    // engine, which loads what is on disk at that moment. Without the deletion a test would begin
    // with the list and settings of the one before.
    void init() {
        QDir(dataDirectory()).removeRecursively();
        _clock.set(1'700'000'000'000);
        restart();
    }

    // Ends the engine and its timers before the next init() deletes the folder, so nothing of a
    // finished test can write into the next one's files.
    void cleanup() { _container.reset(); }

    // The current timer comes back after a relaunch, selected and stopped at its whole duration.
    void currentTimerIsRestoredAfterARelaunch() {
        threeTimers();
        engine().selectTimer("B");
        engine().start();
        // Five seconds have run off B when the engine is replaced. The relaunch is expected to
        // show 20,000 ms and not 15,000: the selection is kept across a relaunch, the progress of
        // the transport is not.
        _clock.advance(5'000);
        restart();
        QCOMPARE(state().currentId.value_or(""), std::string("B"));
        QVERIFY(!state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(20'000));

        // Gone from the list: nothing is selected. Nothing selected stays so.
        QVERIFY(engine().deleteTimer("B").ok());
        restart();
        QVERIFY(!state().currentId);
        engine().selectTimer("C");
        QVERIFY(engine().clearAllTimers().ok());
        restart();
        QVERIFY(!state().currentId);

        // A list changed outside the program loses the selection, not the list.
        threeTimers();
        // C is still the selection when the list is replaced by D alone, so D has to be selected
        // and saved in its turn. The file written next holds only A, and the saved id D then
        // matches nothing in the loaded list.
        engine().selectTimer("C");
        QVERIFY(engine().replaceAllTimers({timer("D", 1'000)}).ok());
        engine().selectTimer("D");
        writeFile(QStringLiteral("timers.json"),
                  QByteArray(R"([{"id":"A","title":"A","duration_ms":1000}])"));
        restart();
        QCOMPARE(int(state().timers->size()), 1);
        QVERIFY(!state().currentId);
    }

    // Each deletion, clearing, replacement and edit is one step back; undo saves the list it
    // restores, and gives the current timer back when the step took it away.
    void undoPutsTheListBackStepByStep() {
        threeTimers();
        // Created after threeTimers, so the replacement made there is not counted: three signals
        // are expected below although four steps can be undone.
        QSignalSpy remembered(&engine(), &RoomStateNotifier::undoRemembered);
        engine().selectTimer("B");
        QVERIFY(engine().deleteTimer("B").ok());
        QVERIFY(
            engine().updateTimer(Chronel::create({.id = "C", .title = "Clôture", .durationMs = 5'000})).ok());
        QVERIFY(engine().clearAllTimers().ok());
        QCOMPARE(remembered.count(), 3);
        QCOMPARE(remembered.at(0).at(0).toString(), QStringLiteral("Timer « Timer B » supprimé"));
        // The label of an edit carries the new title, "Clôture", not the "Timer C" it replaced.
        // The label of the clearing counts what was in the list at that moment: B was already
        // deleted, so two timers.
        QCOMPARE(remembered.at(1).at(0).toString(), QStringLiteral("Timer « Clôture » modifié"));
        QCOMPARE(remembered.at(2).at(0).toString(), QStringLiteral("Liste vidée (2 timer(s))"));

        QCOMPARE(engine().undoLabel(), QStringLiteral("Liste vidée (2 timer(s))"));
        QVERIFY(engine().undo().ok());
        // The steps come back newest first. Undoing the clearing gives A and C with C still titled
        // "Clôture", the next undo gives C its old title, and the third brings B back into its
        // place between them.
        QCOMPARE(ids(state()), std::string("AC"));
        QCOMPARE((*state().timers)[1].title, std::string("Clôture"));
        QVERIFY(engine().undo().ok());
        QCOMPARE((*state().timers)[1].title, std::string("Timer C"));
        QVERIFY(engine().undo().ok());
        QCOMPARE(ids(state()), std::string("ABC"));
        // The deletion had taken the selection away, so its undo gives it back, but stopped and at
        // the whole 20 s.
        QCOMPARE(state().currentId.value_or(""), std::string("B"));
        QVERIFY(!state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(20'000));
        QVERIFY(engine().undo().ok()); // the replacement by threeTimers
        QCOMPARE(ids(state()), std::string(""));
        QVERIFY(!engine().canUndo());
        QVERIFY(engine().undo().ok()); // nothing left: nothing happens
        // Undoing emits no undoRemembered, otherwise the count would have grown with each of the
        // steps above.
        QCOMPARE(remembered.count(), 3);

        restart(); // the restored list was saved
        QCOMPARE(ids(state()), std::string(""));
    }

    void undoKeepsTheLastStepsAndARunningCurrentTimer() {
        threeTimers();
        // More edits than the history can hold. The first pass, with i at 0, writes C as it
        // already is, but the spare passes and the deletion of B below fill the history whether or
        // not that one counts.
        for (std::size_t i = 0; i < RoomStateNotifier::undoDepth + 5; ++i) {
            QVERIFY(engine().updateTimer(timer("C", 30'000 + std::int64_t(i))).ok());
        }
        engine().selectTimer("A");
        engine().start();
        _clock.advance(1'000);
        QVERIFY(engine().deleteTimer("B").ok());
        std::size_t steps = 0;
        while (engine().canUndo()) {
            QVERIFY(engine().undo().ok());
            ++steps;
        }
        // Only the last undoDepth steps are left. The replacement by threeTimers was the oldest
        // and has dropped out, so undoing all that remains ends at "ABC" and not at the empty
        // list.
        QCOMPARE(steps, RoomStateNotifier::undoDepth);
        QCOMPARE(ids(state()), std::string("ABC"));
        // The current timer was never taken away: it runs on untouched.
        QVERIFY(state().transport.running);
        QCOMPARE(state().currentId.value_or(""), std::string("A"));
    }

    // Undo reverses the last change alone: a timer added and a drag made after an edit stay when the
    // edit is undone, each is a step of its own, and redo does them again in order.
    void undoReversesOneChangeAtATimeAndRedoDoesItAgain() {
        threeTimers();
        QVERIFY(
            engine().updateTimer(Chronel::create({.id = "A", .title = "Accueil", .durationMs = 5'000})).ok());
        QVERIFY(engine().addTimer(timer("D", 40'000)).ok());
        QVERIFY(engine().reorderTimers(2, 0).ok());
        // Row 2, C, moved before row 0 of A, B, C, D gives C, A, B, D.
        QCOMPARE(ids(state()), std::string("CABD"));
        QCOMPARE(engine().undoLabel(), QStringLiteral("Timer « Timer C » déplacé"));

        QSignalSpy undone(&engine(), &RoomStateNotifier::undone);
        QSignalSpy redone(&engine(), &RoomStateNotifier::redone);
        QVERIFY(engine().undo().ok());
        // Undoing the drag alone: D, added before it, and the new title of A, older still, both
        // stay. A history that went back to the list as it was before the edit would lose them.
        QCOMPARE(ids(state()), std::string("ABCD"));
        QCOMPARE((*state().timers)[0].title, std::string("Accueil"));
        QCOMPARE(engine().undoLabel(), QStringLiteral("Timer « Timer D » ajouté"));
        QVERIFY(engine().undo().ok());
        QCOMPARE(ids(state()), std::string("ABC"));
        QCOMPARE((*state().timers)[0].title, std::string("Accueil"));
        QVERIFY(engine().undo().ok());
        QCOMPARE((*state().timers)[0].title, std::string("Timer A"));
        QCOMPARE((*state().timers)[0].durationMs, qint64(10'000));
        QCOMPARE(undone.count(), 3);
        // Each undone signal carries the label of the step it reversed. The third is the edit,
        // named by the title it had given, even though the list now shows "Timer A" again.
        QCOMPARE(undone.at(2).at(0).toString(), QStringLiteral("Timer « Accueil » modifié"));

        QVERIFY(engine().canRedo());
        QCOMPARE(engine().redoLabel(), QStringLiteral("Timer « Accueil » modifié"));
        QVERIFY(engine().redo().ok());
        QVERIFY(engine().redo().ok());
        // Two of the three undone steps are done again, oldest first: the edit, then the adding of
        // D. The drag is still waiting, so the order is "ABCD" and not "CABD", and the label to
        // undo is that of D.
        QCOMPARE(ids(state()), std::string("ABCD"));
        QCOMPARE((*state().timers)[0].title, std::string("Accueil"));
        QCOMPARE(redone.count(), 2);
        QCOMPARE(redone.at(1).at(0).toString(), QStringLiteral("Timer « Timer D » ajouté"));
        QCOMPARE(engine().undoLabel(), QStringLiteral("Timer « Timer D » ajouté"));
        restart(); // the list redone was saved
        QCOMPARE(ids(state()), std::string("ABCD"));
    }

    // A new change forgets what could be redone; undo and redo of a step that took the current timer
    // away select again the one current before it.
    void aNewChangeEndsRedoAndRedoGivesTheCurrentTimerBack() {
        threeTimers();
        engine().selectTimer("B");
        QVERIFY(engine().deleteTimer("B").ok());
        // Deleting the current timer selects no neighbour in its place; the selection is simply
        // empty. Redoing the deletion further down has to end in the same way.
        QVERIFY(!state().currentId);
        QVERIFY(engine().undo().ok());
        QCOMPARE(state().currentId.value_or(""), std::string("B"));
        QVERIFY(engine().redo().ok());
        QCOMPARE(ids(state()), std::string("AC"));
        QVERIFY(!state().currentId);
        QVERIFY(engine().redo().ok()); // nothing left: nothing happens
        QCOMPARE(ids(state()), std::string("AC"));

        QVERIFY(engine().replaceAllTimers({timer("X", 1'000), timer("Y", 2'000)}).ok());
        QVERIFY(engine().undo().ok());
        QCOMPARE(ids(state()), std::string("AC"));
        QVERIFY(engine().redo().ok());
        QCOMPARE(ids(state()), std::string("XY"));
        // Redoing a replacement selects the first timer of the new list at its whole duration,
        // just as making the replacement did.
        QCOMPARE(state().currentId.value_or(""), std::string("X"));
        QCOMPARE(state().transport.remainingMs, qint64(1'000));

        QVERIFY(engine().undo().ok());
        // The check that redo is possible comes first, so that the one after the drag shows that
        // the drag itself emptied the redo history.
        QVERIFY(engine().canRedo());
        QVERIFY(engine().reorderTimers(1, 0).ok());
        QVERIFY(!engine().canRedo());
        QCOMPARE(engine().redoLabel(), QString());
        // A drag that lands where it started is no step.
        QVERIFY(engine().reorderTimers(0, 1).ok());
        QCOMPARE(engine().undoLabel(), QStringLiteral("Timer « Timer C » déplacé"));
    }

    void pauseKeepsTheLiveRemaining() {
        QVERIFY(engine().addTimer(timer("A", 60'000)).ok());
        engine().selectTimer("A");
        engine().start();
        QCOMPARE(state().transport.startedAt.value_or(0), _clock.nowMs());
        // 60,000 less the 2,500 ms run gives 57,500. Pausing writes this value into the state and
        // clears startedAt; from then on remainingMs no longer depends on the clock.
        _clock.advance(2'500);
        engine().pause();
        QVERIFY(!state().transport.running);
        QVERIFY(!state().transport.startedAt);
        QCOMPARE(state().transport.remainingMs, qint64(57'500));
        QCOMPARE(state().utcNow, _clock.nowMs());

        // A second pause publishes nothing, so displays are not sent a state that says the same as
        // the last.
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        engine().pause();
        QCOMPARE(spy.count(), 0);
    }

    void timeAdjustmentsNeverGoBelowZero() {
        QVERIFY(engine().addTimer(timer("A", 10'000)).ok());
        engine().selectTimer("A");
        engine().start();
        // After 6 s, 4 s are left. Taking 10 s away stops at zero and not at -6 s, and startedAt
        // moves to now so that the 6 s already run are not subtracted a second time.
        _clock.advance(6'000);
        engine().subtractTime(10'000);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        QCOMPARE(state().transport.startedAt.value_or(0), _clock.nowMs());
        QVERIFY(state().transport.running);
        // Five more seconds pass at zero. Adding 60 s gives the full 60,000 and not 55,000: time
        // spent at zero is not owed.
        _clock.advance(5'000);
        engine().addTime(60'000);
        QCOMPARE(state().transport.remainingMs, qint64(60'000));

        engine().pause();
        engine().addTime(5'000);
        QCOMPARE(state().transport.remainingMs, qint64(65'000));
        QVERIFY(!state().transport.running);
        engine().subtractTime(100'000);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        // The sum of the two would overflow a signed 64-bit integer. The adjustment saturates at
        // INT64_MAX, where a plain addition would be undefined behaviour.
        engine().addTime(INT64_MAX);
        engine().addTime(INT64_MAX);
        QCOMPARE(state().transport.remainingMs, qint64(INT64_MAX));
    }

    void synchronizedStateIsRebasedWithoutChangingTheState() {
        QVERIFY(engine().addTimer(timer("A", 60'000)).ok());
        engine().selectTimer("A");
        engine().start();
        // Kept to compare by pointer later: asking for a synchronized state must neither publish a
        // new state nor touch the stored one, which still says 60,000 ms from the original start.
        const RoomStatePtr stored = engine().state();
        _clock.advance(1'000);
        const RoomState first = engine().getSynchronizedState();
        _clock.advance(1'000);
        const RoomState second = engine().getSynchronizedState();
        // Each copy is worked out from the stored start: 60,000 - 1,000, then 60,000 - 2,000. Its
        // startedAt is moved to now along with the remaining time, because moving only one of them
        // would count the elapsed time twice.
        QCOMPARE(first.transport.remainingMs, qint64(59'000));
        QCOMPARE(second.transport.remainingMs, qint64(58'000));
        QCOMPARE(second.transport.startedAt.value_or(0), _clock.nowMs());
        QCOMPARE(second.utcNow, _clock.nowMs());
        QCOMPARE(engine().state(), stored);
        QCOMPARE(stored->transport.remainingMs, qint64(60'000));

        engine().pause();
        QCOMPARE(engine().getSynchronizedState().transport.remainingMs, qint64(58'000));
        QVERIFY(!engine().getSynchronizedState().transport.startedAt);
    }

    void nextAndPreviousStopAtTheEnds() {
        threeTimers();
        engine().start();
        // There is no wrapping round: previous on the first timer and next on the last publish
        // nothing, and a running timer goes on running.
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        engine().previous();
        QCOMPARE(spy.count(), 0);
        engine().selectTimer("C");
        engine().start();
        spy.clear();
        engine().next();
        QCOMPARE(spy.count(), 0);
        QVERIFY(state().transport.running);
        QCOMPARE(*state().currentId, std::string("C"));
    }

    // With automatic advance on, next and previous of a running timer select and start in one state,
    // as the automatic advance does; with it off, or stopped, they only select.
    void nextAndPreviousStartInOneStateWithAutoAdvance() {
        threeTimers();
        engine().start();
        engine().next();
        QCOMPARE(*state().currentId, std::string("B"));
        // With automatic advance off, next stops the transport: B is selected at its whole 20 s,
        // and the operator has to start it.
        QVERIFY(!state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(20'000));

        LogCapture log;
        engine().setAutoAdvance(true);
        engine().start();
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        engine().next();
        // Exactly one state for the change. A selection followed by a separate start would publish
        // two, and displays would show C stopped for a moment in between.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(*state().currentId, std::string("C"));
        QVERIFY(state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(30'000));
        QVERIFY(log.contains("🔄 Auto-advance: Redémarrage du timer suivant"));

        log.clear();
        spy.clear();
        engine().previous();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(*state().currentId, std::string("B"));
        QVERIFY(state().transport.running);
        // Only moving forward writes this line. The log was cleared just above, so a line left by
        // next() cannot be mistaken for one from previous().
        QVERIFY(!log.contains("🔄 Auto-advance: Redémarrage du timer suivant"));
        // Nothing follows later: no second state.
        QTest::qWait(150);
        QCOMPARE(spy.count(), 1);
    }

    // Start on a running timer changes nothing, however often it comes; startTimer selects and
    // starts a row in one state.
    void operationsAreSafeToRepeat() {
        threeTimers();
        engine().start();
        _clock.advance(3'000);
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        engine().start();
        engine().start();
        QCOMPARE(spy.count(), 0);
        // 3 s of A's 10 s have run. If the repeated start() had stamped a new startedAt, the whole
        // 10,000 ms would show here again.
        QCOMPARE(state().transport.liveRemainingMs(_clock.nowMs()), qint64(7'000));
        engine().pause();
        engine().pause();
        QCOMPARE(spy.count(), 1);

        spy.clear();
        engine().startTimer("C");
        QCOMPARE(spy.count(), 1);
        QCOMPARE(*state().currentId, std::string("C"));
        QVERIFY(state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(30'000));
        // An unknown id is ignored: C keeps running and the count of states stays at one.
        engine().startTimer("Z");
        QCOMPARE(spy.count(), 1);
    }

    // Deleting the running timer stops the transport: nothing would be left to pause it.
    void deletingTheRunningTimerStopsTheTransport() {
        threeTimers();
        engine().selectTimer("B");
        engine().start();
        // Deleting a timer other than the current one leaves the transport running, even when the
        // rows below it move up; the current timer is found by its id and not by its position.
        QVERIFY(engine().deleteTimer("A").ok());
        QVERIFY(state().transport.running);
        QCOMPARE(*state().currentId, std::string("B"));
        QVERIFY(engine().deleteTimer("B").ok());
        QVERIFY(!state().currentId);
        QVERIFY(!state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        QVERIFY(engine().undo().ok());
        QCOMPARE(*state().currentId, std::string("B"));
        // Undoing the deletion selects B again but does not resume it, so undo cannot set a show
        // running by itself.
        QVERIFY(!state().transport.running);
    }

    void delayedActionsStopWithDispose() {
        threeTimers();
        // flashMessage sets the flag at once and leaves a delayed action to clear it. dispose()
        // comes before that action is due, so after three pulse lengths the flag is still set; had
        // the action run, it would be false.
        engine().flashMessage();
        engine().dispose();
        QTest::qWait(3 * RoomStateNotifier::flashPulseMs);
        QVERIFY(state().message.flash);
    }

    // The target is a gap in the list as it stands before the move, not a final row. With three
    // timers the gaps are 0 to 3: moving A from 0 to 2 puts it between B and C, "BAC", and 3 is
    // the gap after the last. The row moved must be 0 to 2. Moving a row onto its own place is
    // valid and succeeds.
    void reorderTimers_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order"); // empty: the call fails and nothing changes
        QTest::newRow("first to end") << 0 << 3 << "BCA";
        QTest::newRow("last to start") << 2 << 0 << "CAB";
        QTest::newRow("down by one") << 0 << 2 << "BAC";
        QTest::newRow("same place") << 1 << 1 << "ABC";
        QTest::newRow("from past end") << 3 << 0 << "";
        QTest::newRow("to past end") << 0 << 4 << "";
        QTest::newRow("negative") << -1 << 0 << "";
    }
    void reorderTimers() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        threeTimers();
        // threeTimers has just saved the list. With that file removed, finding it again after the
        // call proves that this reorder saved, and its absence that a refused one did not.
        QFile::remove(_container->storageServiceProvider().timersPath());
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        const services::SaveResult result = engine().reorderTimers(from, to);
        QCOMPARE(result.ok(), !order.isEmpty());
        QCOMPARE(QString::fromStdString(ids(state())), order.isEmpty() ? QStringLiteral("ABC") : order);
        // One state for each accepted call, even for the "same place" row, whose order does not
        // change; a refused call publishes nothing.
        QCOMPARE(spy.count(), order.isEmpty() ? 0 : 1);
        QCOMPARE(QFile::exists(_container->storageServiceProvider().timersPath()), !order.isEmpty());
    }

    void listOperationsAndSelection() {
        threeTimers();
        QCOMPARE(*state().currentId, std::string("A"));
        QCOMPARE(state().transport.remainingMs, qint64(10'000));

        // Deleting the current timer clears the selection and stops the transport.
        engine().start();
        QVERIFY(engine().deleteTimer("A").ok());
        QVERIFY(!state().currentId);
        QVERIFY(!state().transport.running);
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        // With nothing selected, next, previous and reset have no timer to act on and publish
        // nothing. The start below does the same, so a transport cannot run without a current
        // timer.
        engine().next();
        engine().previous();
        engine().reset();
        QCOMPARE(spy.count(), 0);
        engine().pause();
        QVERIFY(!state().transport.running);
        spy.clear();
        engine().start();
        QCOMPARE(spy.count(), 0);

        // Updating keeps the position and leaves the transport alone; an unknown id changes nothing.
        engine().selectTimer("C");
        QVERIFY(
            engine().updateTimer(Chronel::create({.id = "C", .title = "Clôture", .durationMs = 5'000})).ok());
        // A is gone, so C is at index 1. Chronel::create was given no warning threshold here and
        // sets 1,000 ms for this 5 s timer.
        QCOMPARE((*state().timers)[1].title, std::string("Clôture"));
        QCOMPARE((*state().timers)[1].warnYellowMs, qint64(1'000));
        // C was selected at 30 s before the edit shortened it to 5 s. The edit does not reach into
        // the transport, so the time left stays at 30,000 until the timer is selected or reset
        // again.
        QCOMPARE(state().transport.remainingMs, qint64(30'000));
        spy.clear();
        // The call succeeds although no timer has this id: nothing needed saving, so nothing
        // failed.
        QVERIFY(engine().updateTimer(timer("Z", 1)).ok());
        QCOMPARE(spy.count(), 0);

        QVERIFY(engine().replaceAllTimers({}).ok());
        QVERIFY(!state().currentId);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        threeTimers();
        engine().start();
        QVERIFY(engine().clearAllTimers().ok());
        QVERIFY(state().timers->empty());
        QVERIFY(!state().transport.running);
        QVERIFY(!state().currentId);
    }

    void autoAdvanceMovesToTheNextTimerOnce() {
        threeTimers();
        engine().setAutoAdvance(true);
        engine().start();
        // One millisecond before the end nothing may move; the next millisecond, added below, is
        // the one that switches.
        _clock.advance(9'999);
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("A"));

        // The wider scope is needed because heartbeat lines are detail that a default LogCapture
        // does not show; see heartbeatIsDetail.
        LogCapture log(LogCapture::Scope::everything);
        _clock.advance(1);
        engine()._checkAutoAdvance();
        // By now B is current with 20 s left, so this check finds nothing at zero. If the switch
        // left a moment with A still current, this call would advance a second time and skip B.
        engine()._checkAutoAdvance(); // the second tick source, right after
        // Selected and started at once, from the instant of the check.
        QCOMPARE(*state().currentId, std::string("B"));
        QVERIFY(state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(20'000));
        QCOMPARE(state().transport.startedAt.value_or(0), _clock.nowMs());
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("B"));
        QCOMPARE(engineLines(log),
                 (std::vector<std::string>{"🔄 Auto-advance: Timer terminé, passage au suivant",
                                           "🔄 Auto-advance: Redémarrage du timer suivant",
                                           "💓 Heartbeat démarré (60s)"}));
    }

    // The end-of-timer timer is armed for what remains whenever the transport changes, and only while
    // automatic advance can act on it.
    void endOfTimerFollowsTheTransport() {
        threeTimers();
        auto *end = engine().findChild<QTimer *>(QStringLiteral("endOfTimer"));
        QVERIFY(end != nullptr);
        QVERIFY(end->isSingleShot());
        QCOMPARE(end->timerType(), Qt::PreciseTimer);
        engine().start();
        // Automatic advance is off and A has no end action of its own, so nothing would happen at
        // zero and there is no instant to wait for.
        QVERIFY(!end->isActive());
        engine().setAutoAdvance(true);
        QVERIFY(end->isActive());
        // interval() is read throughout because it keeps the value the timer was started with;
        // remainingTime() would shrink with real time while the test's clock stands still.
        QCOMPARE(end->interval(), 10'000);
        _clock.advance(4'000);
        engine().addTime(5'000);
        // 10 s less the 4 s run, plus 5 s, is 11,000. Taking 2 s away gives 9,000, which the pause
        // keeps and the next start arms again.
        QCOMPARE(end->interval(), 11'000);
        engine().subtractTime(2'000);
        QCOMPARE(end->interval(), 9'000);
        engine().pause();
        QVERIFY(!end->isActive());
        engine().start();
        QCOMPARE(end->interval(), 9'000);
        // A step of the wall clock is caught by the next tick.
        _clock.advance(3'000);
        engine()._checkAutoAdvance();
        // The clock moved 3 s without the transport changing, so the timer still held 9,000. The
        // check compares it with what really remains and arms it for 6,000.
        QCOMPARE(end->interval(), 6'000);
        engine().selectTimer("C");
        QVERIFY(!end->isActive());
        engine().start();
        engine().setAutoAdvance(false);
        QVERIFY(!end->isActive());
    }

    // Fired early, the end-of-timer timer waits for the rest; at the end instant the next timer starts
    // in the same state, stamped with that instant.
    void theSwitchHappensAtTheEndInstant() {
        threeTimers();
        engine().setAutoAdvance(true);
        engine().start();
        const qint64 endInstant = _clock.nowMs() + 10'000;
        auto *end = engine().findChild<QTimer *>(QStringLiteral("endOfTimer"));
        QVERIFY(end != nullptr);
        _clock.advance(9'999);
        // Makes the timer fire at the next turn of the event loop although the test's clock still
        // has 1 ms to go. It must arm itself again for that 1 ms and not switch; it may do so
        // several times, as the clock stands still while the test waits.
        end->start(0);
        QTRY_COMPARE(end->interval(), 1);
        QCOMPARE(*state().currentId, std::string("A"));

        // No event is handled between creating the spy and moving the clock, so the switch cannot
        // slip through unseen.
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        _clock.advance(1);
        QTRY_COMPARE(spy.count(), 1);
        const auto switched = spy.at(0).at(0).value<RoomStatePtr>();
        QCOMPARE(*switched->currentId, std::string("B"));
        QVERIFY(switched->transport.running);
        // Both stamps equal the planned end, so B loses no time to the change from one timer to
        // the next.
        QCOMPARE(switched->utcNow, endInstant);
        QCOMPARE(switched->transport.startedAt.value_or(0), endInstant);
    }

    // On the wall clock, with both ticks stopped: the end-of-timer timer alone advances the show, and
    // never before the end.
    void theEndOfTimerAdvancesOnItsOwn() {
        // The fixture's engine is released before a second one is made over the same data folder.
        // The clock is declared before the container here too, so it outlives it.
        _container.reset();
        const SystemClock clock;
        Container container(clock);
        RoomStateNotifier &engine = container.roomStateProvider();
        engine.findChild<QTimer *>(QStringLiteral("autoAdvanceTick"))->stop();
        QVERIFY(engine.replaceAllTimers({timer("A", 200), timer("B", 60'000)}).ok());
        engine.setAutoAdvance(true);
        engine.start();
        // The end is worked out from the startedAt the engine recorded, not from a time read by
        // the test, so a slow machine cannot shift it. B may start late but not before this
        // instant.
        const qint64 endOfA = engine.state()->transport.startedAt.value_or(0) + 200;
        QTRY_COMPARE(engine.state()->currentId.value_or(""), std::string("B"));
        QVERIFY(engine.state()->transport.running);
        QVERIFY(engine.state()->transport.startedAt.value_or(0) >= endOfA);
    }

    void autoAdvanceStopsOnTheLastTimer() {
        threeTimers();
        engine().selectTimer("C");
        engine().setAutoAdvance(true);
        engine().start();
        // C lasts 30 s, so this is 15 s past its end. The transport stops with 0 left and not with
        // a negative value.
        _clock.advance(45'000);
        LogCapture log(LogCapture::Scope::everything);
        engine()._checkAutoAdvance();
        // The first check stopped the transport, so this one finds nothing running; that is why
        // the line about the last timer is counted once.
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("C"));
        QVERIFY(!state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        QCOMPARE(log.count("🔄 Auto-advance: Dernier timer terminé, arrêt"), 1);
        QVERIFY(log.contains("💓 Heartbeat arrêté"));
    }

    void noAdvanceWhenOffOrPaused() {
        threeTimers();
        engine().start();
        _clock.advance(60'000);
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        // A is 50 s past its end, yet it stays current and running, with its remaining time held
        // at zero.
        engine()._checkAutoAdvance();
        QCOMPARE(spy.count(), 0);
        QVERIFY(state().transport.running);
        QCOMPARE(engine().getSynchronizedState().transport.remainingMs, qint64(0));

        // Switching it on while past zero advances at the next tick.
        engine().setAutoAdvance(true);
        // The engine does not need to see the moment of zero: a timer that is already past it is
        // advanced by the first check after the setting goes on.
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("B"));

        engine().selectTimer("A");
        engine().subtractTime(10'000);
        QCOMPARE(state().transport.remainingMs, qint64(0));
        spy.clear();
        engine()._checkAutoAdvance();
        QCOMPARE(spy.count(), 0); // a stopped timer at zero never advances
    }

    // With overtime on and automatic advance off, a timer at zero counts on past it: pausing keeps
    // the count, adding time ends it, and automatic advance, once on, wins.
    void overtimeCountsPastZero() {
        threeTimers();
        QVERIFY(!state().overtime);
        engine().start();
        _clock.advance(12'000);
        QCOMPARE(engine().getSynchronizedState().transport.overtimeMs, qint64(0));
        engine().setOvertime(true);
        // The 2 s past zero are there as soon as the setting is on: overtime is worked out from
        // the start of the timer, 12 s run of 10 s, and not counted from the moment of switching.
        const RoomState synchronized = engine().getSynchronizedState();
        QCOMPARE(synchronized.transport.remainingMs, qint64(0));
        QCOMPARE(synchronized.transport.overtimeMs, qint64(2'000));
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("A"));

        engine().pause();
        QCOMPARE(state().transport.overtimeMs, qint64(2'000));
        _clock.advance(5'000);
        // The pause stored 2,000 ms and cleared the start, so the 5 s of pause add nothing. After
        // the restart the 1,500 ms that run are added to the stored count, which gives 3,500.
        QCOMPARE(state().transport.liveOvertimeMs(_clock.nowMs()), qint64(2'000));
        engine().start();
        _clock.advance(1'500);
        QCOMPARE(state().transport.liveOvertimeMs(_clock.nowMs()), qint64(3'500));
        QCOMPARE(engine().getSynchronizedState().transport.overtimeMs, qint64(3'500));

        engine().addTime(30'000);
        QCOMPARE(state().transport.overtimeMs, qint64(0));
        // The overtime is dropped and not deducted from the added time: 30,000 remain and not
        // 26,500. After 31 s more the timer is 1 s past its new zero.
        QCOMPARE(state().transport.remainingMs, qint64(30'000));
        _clock.advance(31'000);
        QCOMPARE(engine().getSynchronizedState().transport.overtimeMs, qint64(1'000));
        engine().setAutoAdvance(true);
        // Automatic advance hides the overtime at once, before any check has moved on, so displays
        // do not show a count that is about to be cut off.
        QCOMPARE(engine().getSynchronizedState().transport.overtimeMs, qint64(0));
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string("B"));
    }

    void flashIsAPulse() {
        LogCapture log;
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        engine().flashMessage();
        QVERIFY(state().message.flash);
        // The flash flag is separate from visibility: flashing does not bring up a hidden message.
        QVERIFY(!state().message.visible);
        QTRY_VERIFY(!state().message.flash);
        // One state for the flash coming on and one for it going off again; the second is
        // published by the engine's own timer after the event loop has run.
        QCOMPARE(spy.count(), 2);
        QVERIFY(!state().message.visible);

        engine().showMessage("Plus que 5 minutes", MessageColor::orange);
        engine().hideMessage();
        // Hiding changes only visible; the text and its colour stay in the state.
        QCOMPARE(state().message.text, std::string("Plus que 5 minutes"));
        QCOMPARE(state().message.color, MessageColor::orange);
        QVERIFY(!state().message.visible);
    }

    void observersSeeEveryStateInOrder() {
        QSignalSpy spy(&engine(), &RoomStateNotifier::stateChanged);
        QVERIFY(engine().addTimer(timer("A", 1'000)).ok());
        engine().selectTimer("A");
        engine().selectTimer("A"); // the same selection again is still a new state
        engine().start();
        // Adding, selecting twice and starting: four operations, four states. addTimer selects
        // nothing itself, which is why selectTimer is called before start.
        QCOMPARE(spy.count(), 4);
        const auto second = spy.at(1).at(0).value<RoomStatePtr>();
        const auto third = spy.at(2).at(0).value<RoomStatePtr>();
        // These are shared pointers, so this compares identity and not content: two equal
        // selections still publish two objects.
        QVERIFY(second != third);
        QVERIFY(!third->transport.running);
        QCOMPARE(spy.last().at(0).value<RoomStatePtr>(), engine().state());
    }

    // The engine's own tick, through the event loop, advances the show.
    void theTickAdvancesTheShow() {
        threeTimers();
        engine().setAutoAdvance(true);
        engine().start();
        // The end-of-timer timer was armed for 10 s of real time, longer than QTRY_COMPARE waits
        // by default (5 s). The switch seen here therefore comes from the periodic tick, which
        // reads the moved clock.
        _clock.advance(10'000);
        QTRY_COMPARE(state().currentId.value_or(""), std::string("B"));
        QTRY_VERIFY(state().transport.running);
        QCOMPARE(state().transport.remainingMs, qint64(20'000));
    }

    // A(a), B(b), A'(a), C: the second "a" gets an id of its own, so the show plays all four in order.
    void duplicateIdsPlayInRunningOrder() {
        LogCapture log;
        QVERIFY(engine()
                    .replaceAllTimers({timer("a", 1'000), timer("b", 2'000),
                                       Chronel::create({.id = "a", .title = "A'", .durationMs = 3'000}),
                                       timer("c", 4'000)})
                    .ok());
        const std::vector<Chronel> order = *state().timers;
        QCOMPARE(order[0].id, std::string("a"));
        // 36 characters is the length of a UUID in text form. The first holder of an id keeps it;
        // the later one is renamed and the log gives its title and its new id.
        QVERIFY(order[2].id != "a" && order[2].id.size() == 36);
        QCOMPARE(
            log.count("⚠️ Identifiant de timer en double \"a\" (A'): nouvel identifiant " + order[2].id),
            1);

        engine().setAutoAdvance(true);
        engine().start();
        std::vector<std::string> played{*state().currentId};
        for (const Chronel &next : std::vector<Chronel>(order.begin() + 1, order.end())) {
            // Right after a switch remainingMs is the whole duration of the current timer, so this
            // lands exactly on its end: 1,000, then 2,000, then 3,000 ms.
            _clock.advance(state().transport.remainingMs);
            QTRY_COMPARE(state().currentId.value_or(""), next.id);
            QTRY_VERIFY(state().transport.running);
            played.push_back(*state().currentId);
        }
        // Since the current timer is known only by its id, a second "a" could not be told from the
        // first, neither when looking for the next timer nor in the deletion below.
        QCOMPARE(played, (std::vector<std::string>{"a", "b", order[2].id, "c"}));

        // Deleting A' leaves A.
        QVERIFY(engine().deleteTimer(order[2].id).ok());
        QCOMPARE(ids(state()), std::string("abc"));
    }

    // Ids are made unique both when a timer is added and when a file is loaded. In each case the
    // first timer keeps its id and the later one gets a new one, with its title and duration kept.
    void duplicateIdsGetFreshOnesAtEveryEntry() {
        QVERIFY(engine().addTimer(timer("A", 1'000)).ok());
        LogCapture log;
        QVERIFY(engine().addTimer(timer("A", 2'000)).ok());
        QCOMPARE(state().timers->size(), std::size_t(2));
        QCOMPARE(state().timers->at(0).id, std::string("A"));
        QVERIFY(state().timers->at(1).id != "A");
        QVERIFY(log.containsPrefix("⚠️ Identifiant de timer en double \"A\""));

        // The file keeps what it holds until the next save; the loaded running order is unique.
        const QByteArray twice =
            R"([{"id":"x","title":"X","duration_ms":1000},{"id":"x","title":"Y","duration_ms":2000}])";
        writeFile(QStringLiteral("timers.json"), twice);
        restart();
        QCOMPARE(state().timers->size(), std::size_t(2));
        QCOMPARE(state().timers->at(0).id, std::string("x"));
        QCOMPARE(state().timers->at(1).title, std::string("Y"));
        QVERIFY(state().timers->at(1).id != "x");
    }

    void timeNeverOverflows_data() {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("addedMs");
        QTest::addColumn<qint64>("clockStepMs");
        QTest::addColumn<qint64>("remainingMs");
        QTest::addColumn<bool>("advances");
        // Elapsed time is negative when the clock steps back, so subtracting it from this value
        // would pass the top of the 64-bit range. The expected result is to stay at the maximum.
        constexpr qint64 longest = std::numeric_limits<qint64>::max();
        QTest::newRow("longest duration, clock steps back")
            << longest << qint64(0) << qint64(-3'600'000) << longest << false;
        // The CSV minute text -153722867280912, 56 s after the start.
        QTest::newRow("most negative minutes")
            << qint64(-153722867280912 * 60'000) << qint64(0) << qint64(56'000) << qint64(0) << true;
        // 60,000 plus the largest value saturates at the largest value. The clock going back 1 s
        // would then add another 1,000 ms, so this row crosses the limit twice.
        QTest::newRow("added time saturated, clock steps back")
            << qint64(60'000) << longest << qint64(-1'000) << longest << false;
        // A negative duration counts as zero, so the timer is already at its end and the first
        // check moves on to Y without the clock moving.
        QTest::newRow("negative duration") << qint64(-1) << qint64(0) << qint64(0) << qint64(0) << true;
        QTest::newRow("shortest duration")
            << std::numeric_limits<qint64>::min() << qint64(0) << qint64(1'000) << qint64(0) << true;
    }
    // The second row starts at -9,223,372,036,854,720,000 ms, which is 55,808 above the lowest
    // 64-bit value. Subtracting 56,000 ms of running time would pass it and wrap round to a huge
    // positive remainder; the expected result is 0 and an advance to Y.
    void timeNeverOverflows() {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, addedMs);
        QFETCH(qint64, clockStepMs);
        QFETCH(qint64, remainingMs);
        QFETCH(bool, advances);
        QVERIFY(engine().replaceAllTimers({timer("X", durationMs), timer("Y", 1'000)}).ok());
        engine().setAutoAdvance(true);
        engine().start();
        if (addedMs != 0) {
            engine().addTime(addedMs);
        }
        _clock.advance(clockStepMs);
        // The remaining time is read in two ways, from the engine's synchronized copy and from the
        // transport itself, and both must hold at the limits.
        QCOMPARE(engine().getSynchronizedState().transport.remainingMs, remainingMs);
        QCOMPARE(state().transport.liveRemainingMs(_clock.nowMs()), remainingMs);
        engine()._checkAutoAdvance();
        QCOMPARE(*state().currentId, std::string(advances ? "Y" : "X"));
        if (!advances) {
            engine().pause();
            QCOMPARE(state().transport.remainingMs, remainingMs);
        }
    }

    // An observer may change the engine from inside a notification. The nested change is delivered
    // to both observers before the outer one reaches the second, so the last state an observer
    // receives can be older than engine().state().
    void anObserverThatActsLeavesTheOthersTheirState() {
        QVERIFY(engine().addTimer(timer("A", 1'000)).ok());
        std::vector<std::string> seenFirst;
        std::vector<RoomStatePtr> seenSecond;
        connect(&engine(), &RoomStateNotifier::stateChanged, this, [&](const RoomStatePtr &sent) {
            const RoomState &held = *sent;
            if (held.message.visible) {
                engine().hideMessage(); // replaces the state while this one is being delivered
            }
            // Reads held after hideMessage() has already replaced the engine's state. The state
            // being delivered must stay alive and unchanged until this returns, which is why the
            // outer call still records "Bonjour+" after the nested one has recorded "Bonjour-".
            seenFirst.push_back(held.message.text + (held.message.visible ? "+" : "-"));
        });
        connect(&engine(), &RoomStateNotifier::stateChanged, this,
                [&](const RoomStatePtr &sent) { seenSecond.push_back(sent); });
        engine().showMessage("Bonjour", MessageColor::green);
        // The lambdas hold references to the two local vectors, while their context, this,
        // outlives the test function. Left connected, they would write into destroyed vectors at
        // the next state.
        disconnect(&engine(), nullptr, this, nullptr);

        QCOMPARE(seenFirst, (std::vector<std::string>{"Bonjour-", "Bonjour+"}));
        QCOMPARE(seenSecond.size(), std::size_t(2));
        QVERIFY(!seenSecond[0]->message.visible); // the nested change arrives first...
        QVERIFY(seenSecond[1]->message.visible);  // ...then the state the outer emission sent
        QCOMPARE(seenSecond[0], engine().state());
    }

    void statesShareTheRunningOrderUntilItChanges() {
        threeTimers();
        const TimerList order = state().timers;
        engine().start();
        engine().showMessage("x", MessageColor::red);
        engine().updateTimecode(TimeCodeSignal{.tc = "00:00:00:01"});
        engine().setBlackout(true);
        // Compares the pointers of the lists. Transport, message, timecode and blackout changes
        // pass the same list on without copying it; only a change to the list itself makes a new
        // one.
        QCOMPARE(state().timers, order);
        QCOMPARE(engine().getSynchronizedState().timers, order);
        QVERIFY(engine().updateTimer(timer("B", 5'000)).ok());
        QVERIFY(state().timers != order);
        QCOMPARE(order->at(1).durationMs, qint64(20'000)); // a published list never changes
        QVERIFY(engine().clearAllTimers().ok());
        // A cleared list is the one shared empty list and not a new empty one, so this pointer
        // comparison holds.
        QCOMPARE(state().timers, emptyTimerList());
    }

    void showFilesSurviveARestart() {
        threeTimers();
        engine().setBlackout(true);
        engine().setAutoAdvance(true);
        engine().setOvertime(true);
        // Minutes since midnight: 17 × 60 + 42 = 1,062, which is 17:42.
        engine().setPlannedStart(17 * 60 + 42);
        LogCapture log;
        engine().updateCustomization(ViewerCustomization{.logoUrl = "logo.png", .logoScale = 1.5});
        QVERIFY(log.contains(
            R"(RoomStateProvider: Mise à jour customization = {"logo_url":"logo.png","background_url":null,)"
            R"("background_color":null,"logo_scale":1.5,"logo_position":"top-left","show_current_time":false,)"
            R"("show_timecode":false})"));
        engine().start();
        engine().showMessage("Bonjour", MessageColor::red);
        // Emptied texts are dropped and only nine are kept.
        std::vector<MessagePreset> presets{{.text = "5 minutes", .color = MessageColor::orange},
                                           {.text = ""},
                                           {.text = "Fin", .color = MessageColor::red}};
        // Twelve presets go in: "5 minutes", an empty one, "Fin", and P0 to P8. Dropping the empty
        // one leaves eleven, and the first nine of those are kept, so the last, at index 8, is P6.
        for (int i = 0; i < 9; ++i) {
            presets.push_back({.text = "P" + std::to_string(i)});
        }
        engine().setMessagePresets(presets);
        QCOMPARE(state().messagePresets.size(), std::size_t(9));

        restart();
        QCOMPARE(state().messagePresets.size(), std::size_t(9));
        QCOMPARE(state().messagePresets[0].text, std::string("5 minutes"));
        QCOMPARE(state().messagePresets[0].color, MessageColor::orange);
        QCOMPARE(state().messagePresets[1].text, std::string("Fin"));
        QCOMPARE(state().messagePresets[1].color, MessageColor::red);
        QCOMPARE(state().messagePresets[8].text, std::string("P6"));
        QCOMPARE(ids(state()), std::string("ABC"));
        QVERIFY(state().blackout);
        QVERIFY(state().autoAdvance);
        QVERIFY(state().overtime);
        QCOMPARE(state().plannedStartMinutes.value_or(-1), 17 * 60 + 42);
        QCOMPARE(state().customization.logoUrl.value_or(""), std::string("logo.png"));
        QCOMPARE(state().customization.logoScale, 1.5);
        // The current timer comes back, stopped at its whole duration.
        QCOMPARE(state().currentId.value_or(""), std::string("A"));
        QCOMPARE(state().transport.remainingMs, qint64(10'000));
        QVERIFY(!state().transport.running);
        // The message shown before the restart does not come back on screen, unlike the settings
        // and the presets.
        QVERIFY(!state().message.visible);
    }

    // The rows show the order of reading: flags, then presets, then customization. A part that
    // cannot be read ends the load there and keeps what came before. The flags are taken together:
    // with blackout as text, the valid auto_advance is not applied either. A null flag reads as
    // false, while a null customization counts as unreadable; one that is absent is no error.
    void settingsLoadStopsAtAWrongType_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("autoAdvance");
        QTest::addColumn<bool>("blackout");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("all read")
            << QByteArray(R"({"auto_advance":true,"blackout":true,"customization":{"logo_url":"l"}})") << true
            << true << "l" << false;
        QTest::newRow("nulls are false")
            << QByteArray(R"({"auto_advance":null,"blackout":true})") << false << true << "" << false;
        QTest::newRow("blackout as text stops at the flags")
            << QByteArray(R"({"auto_advance":true,"blackout":"yes","customization":{"logo_url":"l"}})")
            << false << false << "" << true;
        QTest::newRow("bad customization keeps the flags")
            << QByteArray(R"({"auto_advance":true,"blackout":true,"customization":{"logo_scale":"x"}})")
            << true << true << "" << true;
        QTest::newRow("customization null")
            << QByteArray(R"({"blackout":true,"customization":null})") << false << true << "" << true;
        // Files from before the presets have none; a wrong preset stops the load at the presets.
        QTest::newRow("presets read")
            << QByteArray(R"({"blackout":true,"message_presets":[{"text":"Pause","color":"orange"}],)"
                          R"("customization":{"logo_url":"l"}})")
            << false << true << "l" << false;
        QTest::newRow("preset of an unknown colour")
            << QByteArray(R"({"blackout":true,"message_presets":[{"text":"Pause","color":"blue"}],)"
                          R"("customization":{"logo_url":"l"}})")
            << false << true << "" << true;
    }
    void settingsLoadStopsAtAWrongType() {
        QFETCH(QByteArray, file);
        QFETCH(bool, autoAdvance);
        QFETCH(bool, blackout);
        QFETCH(QString, logo);
        QFETCH(bool, keptAside);
        writeFile(QStringLiteral("app_settings.json"), file);
        restart();
        QCOMPARE(state().autoAdvance, autoAdvance);
        QCOMPARE(state().blackout, blackout);
        QCOMPARE(QString::fromStdString(state().customization.logoUrl.value_or("")), logo);
        // The comparison gives 1 for the one row that loads a preset and 0 for the others. The
        // QByteArray makes it compare the text of the tag; two plain char pointers would compare
        // addresses.
        QCOMPARE(state().messagePresets.size(),
                 std::size_t(QTest::currentDataTag() == QByteArray("presets read")));

        // What could not be read is kept aside before the next save writes the defaults over it.
        engine().setBlackout(false);
        const QStringList kept = QDir(dataDirectory()).entryList({QStringLiteral("app_settings.json.bad-*")});
        QCOMPARE(kept.size(), keptAside ? 1 : 0);
    }

    // The chimes come back as saved; a file from before them, or with chimes that cannot be read,
    // plays none and loads the rest (the unreadable one kept aside).
    void soundsLoad_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("sounds");
        QTest::addColumn<bool>("keptAside");
        // What the chimes are without a saved choice: all off, at volume 0.8. Comparing with this
        // text also fixes the order of the keys that toJson() writes.
        const QByteArray off =
            R"({"warning":false,"danger":false,"zero":false,"overtime_minute":false,"volume":0.8})";
        QTest::newRow("a file from before the chimes") << QByteArray(R"({"blackout":true})") << off << false;
        QTest::newRow("chimes read")
            << QByteArray(R"({"blackout":true,"sounds":{"zero":true,"overtime_minute":true,"volume":0.25}})")
            << QByteArray(
                   R"({"warning":false,"danger":false,"zero":true,"overtime_minute":true,"volume":0.25})")
            << false;
        // A volume of 2 is not cut down to 1: the chimes are refused as a whole, so the valid
        // "zero":true is lost too and the defaults apply. Blackout, in the same file, still loads.
        QTest::newRow("a volume past full")
            << QByteArray(R"({"blackout":true,"sounds":{"zero":true,"volume":2}})") << off << true;
    }
    void soundsLoad() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, sounds);
        QFETCH(bool, keptAside);
        writeFile(QStringLiteral("app_settings.json"), file);
        restart();
        QCOMPARE(QByteArray(dumpCompact(state().sounds.toJson()).c_str()), sounds);
        QVERIFY(state().blackout);
        engine().setBlackout(false);
        QCOMPARE(QDir(dataDirectory()).entryList({QStringLiteral("app_settings.json.bad-*")}).size(),
                 keptAside ? 1 : 0);
        // setBlackout above wrote the settings file, so this second load reads what the engine
        // saved and not the bytes of the row.
        restart(); // and saved as they are
        QCOMPARE(QByteArray(dumpCompact(state().sounds.toJson()).c_str()), sounds);
    }

    void failedTimerSaveFailsTheOperation() {
        _container.reset();
        QDir(dataDirectory()).removeRecursively();
        { // a file where the data folder should be
            // Only the parent folder is created, then a plain file takes the name of the data
            // folder. No folder can be made there, so each save fails. The inner braces close the
            // file before the engine starts.
            QDir().mkpath(QFileInfo(dataDirectory()).absolutePath());
            QFile blocker(dataDirectory());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFileInfo(dataDirectory()).isFile());
        restart();
        LogCapture log;
        const services::SaveResult result = engine().addTimer(timer("A", 1'000));
        QVERIFY(!result.ok());
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde des timers: "));
        // The change is published even though its save failed; the caller learns of the failure
        // from the result alone.
        QCOMPARE(ids(state()), std::string("A")); // the change stays in memory and on the displays
        engine().setBlackout(true);               // not waited for: only logged
        QVERIFY(log.containsPrefix("Erreur lors de la sauvegarde des paramètres: "));
        QVERIFY(state().blackout);
        // Removed by hand because removeRecursively() in the next init() works on a folder and
        // would leave this plain file standing.
        QFile::remove(dataDirectory());
    }

    void heartbeatLines() {
        // Creates the engine before the capture starts, so that only lines caused by the calls
        // below are looked at.
        engine();
        LogCapture log(LogCapture::Scope::everything);
        engine().pause();
        QVERIFY(engineLines(log).empty()); // nothing was running
        engine().reset();
        QVERIFY(engineLines(log).empty()); // no timer selected
        threeTimers();
        engine().reset();
        // With a timer selected, reset writes the stop line even though nothing was running. It is
        // the only line so far, so selecting through threeTimers wrote none.
        QCOMPARE(engineLines(log), std::vector<std::string>{"💓 Heartbeat arrêté"});
        engine().start();
        QVERIFY(log.contains("💓 Heartbeat démarré (60s)"));
    }

    // A minute's heartbeat is detail: without a rule asking for it, the log shows none of it.
    void heartbeatIsDetail() {
        threeTimers();
        // The default scope holds what the log shows without a rule; heartbeatLines asks for
        // Scope::everything to see the same lines.
        LogCapture shown;
        engine().start();
        engine().pause();
        QVERIFY(!shown.containsPrefix("💓"));
    }

    void timecodeIsStoredAndLogged() {
        LogCapture log;
        engine().updateTimecode(TimeCodeSignal{.tc = "01:00:00:00"});
        QCOMPARE(state().timecode->tc, std::string("01:00:00:00"));
        QVERIFY(log.contains("RoomStateProvider: Timecode reçu: 01:00:00:00"));
    }

    // A source is logged when it starts, not at every frame.
    void timecodeSourcesAreLoggedOnce() {
        engine(); // its start-up lines are not the point
        LogCapture log;
        const auto frame = [](const char *tc, const char *source, FrameRate fps = FrameRate::fps25) {
            return TimeCodeSignal{.tc = tc, .fps = fps, .source = source};
        };
        for (const TimeCodeSignal &signal :
             {frame("01:00:00:00", "UDP 6454 (a)"), frame("01:00:00:01", "UDP 6454 (a)"),
              frame("01:00:00:02", "UDP 6454 (a)"), frame("02:00:00:00", "UDP 6454 (b)"),
              frame("02:00:00:01", "UDP 6454 (b)", FrameRate::fps30)}) {
            engine().updateTimecode(signal);
        }
        // Five frames, three lines: the first frame of (a), the first of (b), and the frame where
        // (b) goes from 25 to 30 frames per second. A new rate counts as a new start even from the
        // same source, while a new timecode value alone does not.
        QCOMPARE(log.lines(), (std::vector<std::string>{"RoomStateProvider: Timecode reçu: 01:00:00:00",
                                                        "RoomStateProvider: Timecode reçu: 02:00:00:00",
                                                        "RoomStateProvider: Timecode reçu: 02:00:00:01"}));
    }
};

// Runs the tests under a QCoreApplication: there is an event loop, which the engine's QTimers and
// the QTRY macros need, but no display is required. The .moc include after it is needed because a
// class with Q_OBJECT is defined in this .cpp file.
QTEST_GUILESS_MAIN(RoomStateNotifierTest)
#include "tst_room_state_notifier.moc"
