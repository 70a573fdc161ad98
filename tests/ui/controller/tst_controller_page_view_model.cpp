/*
 * Tests the controller page, the live countdown and the undo view models against a real container
 * driven by a manual clock. Before each test the data folder is emptied and a new container is
 * built and set as the instance, and only then are view models created. Tests change the show
 * through the engine or through a view model, then read the French texts, the colours and the
 * number of signals. The clock stands still unless a test moves it, while waits such as
 * QTRY_COMPARE run in real time.
 */
#include "models/clock.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "ui/controller/controller_page_view_model.h"
#include "ui/controller/live_timer_view_model.h"
#include "ui/controller/undo_view_model.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace chronel;
using namespace chronel::models;
using chronel::providers::Container;
using chronel::ui::ControllerPageViewModel;
using chronel::ui::LiveTimerViewModel;
using chronel::ui::UndoViewModel;

namespace {

// The title is built from the id, so "B" gives "Timer B"; the undo texts and the card titles
// expected below rely on it.
Chronel timer(const std::string &id, std::int64_t durationMs, const std::string &speaker = {}) {
    return Chronel::create({.id = id, .title = "Timer " + id, .speaker = speaker, .durationMs = durationMs});
}

// The expected colours are written out as plain values, so a change of shade in the countdown
// shows up as a failure here.
const QColor green(0x4C, 0xAF, 0x50);
const QColor orange(0xFF, 0x98, 0x00);
const QColor red(0xF4, 0x43, 0x36);
const QColor grey(0x9E, 0x9E, 0x9E);

} // namespace

class ControllerPageViewModelTest : public QObject {
    Q_OBJECT

private:
    // The container goes on reading this clock after it is built, so the clock is declared first
    // and outlives it.
    ManualClock _clock;
    std::unique_ptr<Container> _container;

    // Looked up at each call rather than kept, because a test may replace the container that
    // init() built.
    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }

private slots:
    // Needed for QSignalSpy to record the state carried by stateChanged.
    void initTestCase() { qRegisterMetaType<models::RoomStatePtr>(); }

    void init() {
        // The container reads its files from this folder, so it is removed first: nothing saved by
        // one test reaches the next.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        // A fixed start time, which also makes the names of files put aside predictable.
        _clock.set(1'700'000'000'000);
        _container = std::make_unique<Container>(_clock);
        Container::setInstance(_container.get());
    }
    void cleanup() {
        // The instance is cleared before the container is destroyed, so that it never points to a
        // dead object.
        Container::setInstance(nullptr);
        _container.reset();
    }

    // An unreadable running order or show settings file is named in the window, with the name it is
    // kept under; the banner goes when dismissed.
    void unreadableShowFilesAreAnnounced() {
        // init() has already built a container on an empty folder. It is dropped so that a new one
        // can load the broken files written below.
        cleanup();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // init() removed the folder, so it has to be made again before files can be opened in it.
        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : {QStringLiteral("timers.json"), QStringLiteral("app_settings.json")}) {
            // The file closes at the end of each turn of the loop, so its text is on disk before
            // the container is built.
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{ not json");
        }
        _container = std::make_unique<Container>(_clock);
        Container::setInstance(_container.get());
        ControllerPageViewModel page;
        // A running order that cannot be read leaves an empty list instead of stopping the
        // start-up.
        QCOMPARE(page.timerCount(), 0);
        const QString warning = page.loadWarning();
        // The kept name is the file's own name, ".bad-" and the clock's time in milliseconds, here
        // the 1700000000000 set by init().
        const QString timersKept = folder + QStringLiteral("/timers.json.bad-1700000000000");
        const QString settingsKept = folder + QStringLiteral("/app_settings.json.bad-1700000000000");
        // The warning is checked in pieces because the reason given in brackets is left free. The
        // timers come first, and the settings follow on a new line.
        QVERIFY2(warning.startsWith(QStringLiteral("Le fichier des timers ") + folder +
                                    QStringLiteral("/timers.json n'a pas pu être lu (")),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("il est mis de côté sous ") + timersKept),
                 qPrintable(warning));
        QVERIFY2(warning.contains(QStringLiteral("\nLes paramètres du spectacle ") + folder +
                                  QStringLiteral("/app_settings.json n'ont pas pu être lus (")),
                 qPrintable(warning));
        QVERIFY2(warning.endsWith(QStringLiteral("il est mis de côté sous ") + settingsKept),
                 qPrintable(warning));

        // The first saves keep the files under the names announced.
        QVERIFY(engine().addTimer(timer("A", 60'000)).ok());
        // One change for each file: the timer causes the running order to be saved, the blackout
        // the show settings.
        engine().setBlackout(true);
        QVERIFY(QFile::exists(timersKept));
        QVERIFY(QFile::exists(settingsKept));

        QSignalSpy changed(&page, &ControllerPageViewModel::loadWarningChanged);
        page.dismissLoadWarning();
        QCOMPARE(page.loadWarning(), QString());
        QCOMPARE(changed.count(), 1);
    }

    // After each step that can be undone, a notice offers "Annuler"; undo says what it undid.
    void undoNoticeAndUndo() {
        UndoViewModel undo;
        QSignalSpy notices(&undo, &UndoViewModel::notice);
        QSignalSpy messages(&undo, &UndoViewModel::message);
        QVERIFY(!undo.canUndo());
        // With no step to undo, a warning is sent rather than nothing. It takes index 0 in the
        // spy, so the later success is found at index 1.
        undo.undo();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0),
                 (QVariantList{QStringLiteral("Rien à annuler"), QStringLiteral("warning"), 2500}));

        ControllerPageViewModel page;
        QVERIFY(engine().replaceAllTimers({timer("A", 60'000), timer("B", 60'000)}).ok());
        page.deleteTimer(QStringLiteral("B"));
        QVERIFY(undo.canUndo());
        // Replacing the list is a step of its own, so the deletion's notice is the second.
        // QTRY_COMPARE lets the event loop run until both have arrived.
        QTRY_COMPARE(notices.count(), 2);
        QCOMPARE(notices.at(1), (QVariantList{QStringLiteral("Timer « Timer B » supprimé"),
                                              QStringLiteral("Annuler"), UndoViewModel::noticeMs}));
        // Only the deletion is reversed: the count goes from 1 back to 2, not to the empty list
        // before the replacement.
        undo.undo();
        QCOMPARE(page.timerCount(), 2);
        QCOMPARE(messages.at(1), (QVariantList{QStringLiteral("Annulé : Timer « Timer B » supprimé"),
                                               QStringLiteral("success"), 2500}));
    }

    // Redo does again what undo reversed, says so, and its properties move only when they change.
    void redoAfterUndo() {
        UndoViewModel undo;
        QSignalSpy messages(&undo, &UndoViewModel::message);
        QSignalSpy canUndoChanged(&undo, &UndoViewModel::canUndoChanged);
        QSignalSpy canRedoChanged(&undo, &UndoViewModel::canRedoChanged);
        // All the spies are in place before the first change, so the counts below cover the whole
        // test.
        QSignalSpy redoLabelChanged(&undo, &UndoViewModel::redoLabelChanged);
        undo.redo();
        QCOMPARE(messages.at(0),
                 (QVariantList{QStringLiteral("Rien à rétablir"), QStringLiteral("warning"), 2500}));

        ControllerPageViewModel page;
        QVERIFY(engine().replaceAllTimers({timer("A", 60'000), timer("B", 60'000)}).ok());
        page.deleteTimer(QStringLiteral("A"));
        page.deleteTimer(QStringLiteral("B"));
        // Three steps have been recorded, but canUndo went from false to true once, so it was
        // announced once.
        QCOMPARE(canUndoChanged.count(), 1);
        QVERIFY(!undo.canRedo());
        undo.undo();
        QVERIFY(undo.canRedo());
        // The label names the step that redo would do next, which is the one undone last.
        QCOMPARE(undo.redoLabel(), QStringLiteral("Timer « Timer B » supprimé"));
        undo.undo();
        QCOMPARE(undo.redoLabel(), QStringLiteral("Timer « Timer A » supprimé"));
        // The second undo left canRedo true, so there is no second signal. The label did move
        // twice: from empty to Timer B, then to Timer A.
        QCOMPARE(canRedoChanged.count(), 1);
        QCOMPARE(redoLabelChanged.count(), 2);

        // Steps are redone in the reverse order of their undoing: Timer A goes first, and Timer
        // B's deletion is still waiting.
        undo.redo();
        QCOMPARE(page.timerCount(), 1);
        QCOMPARE(messages.last(), (QVariantList{QStringLiteral("Rétabli : Timer « Timer A » supprimé"),
                                                QStringLiteral("success"), 2500}));
        QCOMPARE(undo.redoLabel(), QStringLiteral("Timer « Timer B » supprimé"));

        // A new change: nothing left to redo.
        page.deleteTimer(QStringLiteral("B"));
        QVERIFY(!undo.canRedo());
        QCOMPARE(undo.redoLabel(), QString());
        // The second signal is the return to false. canUndo never moved again, because the
        // replacement of the list stayed undoable even after both undos.
        QCOMPARE(canRedoChanged.count(), 2);
        QCOMPARE(canUndoChanged.count(), 1);
    }

    // init() leaves no files at all, and a missing file does not count as an unreadable one.
    void readableShowFilesRaiseNoBanner() {
        ControllerPageViewModel page;
        QCOMPARE(page.loadWarning(), QString());
    }

    void currentNotesFollowTheSelection() {
        ControllerPageViewModel page;
        QVERIFY(
            engine()
                .replaceAllTimers(
                    {Chronel::create(
                         {.id = "A", .title = "A", .durationMs = 1'000, .notes = "Micro HF\nEau sur scène"}),
                     timer("B", 1'000)})
                .ok());
        // Replacing the list selects its first timer, so A's notes are read without a selectTimer
        // call, line break included.
        QCOMPARE(page.currentNotes(), QStringLiteral("Micro HF\nEau sur scène"));
        engine().selectTimer("B");
        // B has no notes: the text becomes empty and does not keep A's.
        QCOMPARE(page.currentNotes(), QString());
    }

    void headerCardAndDialogTexts() {
        ControllerPageViewModel page;
        QCOMPARE(page.headerText(), QStringLiteral("Timers (0)"));
        QVERIFY(!page.hasCurrentTimer());

        QSignalSpy changed(&page, &ControllerPageViewModel::timerCountChanged);
        QVERIFY(engine()
                    .replaceAllTimers({timer("A", 60'000, "Ada"), timer("B", 60'000), timer("C", 60'000)})
                    .ok());
        // The number of signals is left open; what matters is that the change is announced.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(page.headerText(), QStringLiteral("Timers (3)"));
        QCOMPARE(page.currentTitle(), QStringLiteral("Timer A"));
        QCOMPARE(page.currentSpeaker(), QStringLiteral("Ada"));
        QCOMPARE(
            page.clearConfirmText(),
            QStringLiteral("Êtes-vous sûr de vouloir supprimer tous les 3 timers ?\n\nCtrl+Z les rétablit."));
        // Static, since the text depends only on the title passed in.
        QCOMPARE(ControllerPageViewModel::deleteConfirmText(QStringLiteral("Keynote")),
                 QStringLiteral("Voulez-vous vraiment supprimer \"Keynote\" ?"));

        engine().selectTimer("B");
        QCOMPARE(page.currentSpeaker(), QString());
        // Deleting the current timer does not move the selection to a neighbour: A and C remain,
        // yet nothing is current.
        QVERIFY(engine().deleteTimer("B").ok());
        QVERIFY(!page.hasCurrentTimer());
        QCOMPARE(page.currentTitle(), QString());
    }

    void serverStatus() {
        ControllerPageViewModel page;
        QSignalSpy changed(&page, &ControllerPageViewModel::serverRunningChanged);
        QCOMPARE(page.serverStatusText(), QStringLiteral("Serveur arrêté"));
        QVERIFY(_container->serverProvider().start().ok());
        // One signal for the start and one for the stop, so the count is 1 here and 2 at the end.
        QCOMPARE(changed.count(), 1);
        QVERIFY(page.serverRunning());
        QCOMPARE(page.serverStatusText(), QStringLiteral("Serveur actif · 0 écran"));
        _container->serverProvider().stop();
        QCOMPARE(changed.count(), 2);
    }

    // One state: the displays never see the row selected and stopped before it starts.
    void playSelectsAndStartsInOneChange() {
        QVERIFY(engine().replaceAllTimers({timer("A", 60'000), timer("B", 120'000)}).ok());
        // A is current and running with 30 seconds used, so playing B has to change both the
        // selection and the time left.
        engine().start();
        _clock.advance(30'000);
        ControllerPageViewModel page;
        // Created after the set-up, so it counts only the states that playTimer causes.
        QSignalSpy states(&engine(), &providers::RoomStateNotifier::stateChanged);

        page.playTimer(QStringLiteral("B"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(engine().state()->currentId, std::optional<std::string>("B"));
        QVERIFY(engine().state()->transport.running);
        // B's whole duration, not the 30,000 ms that A had left.
        QCOMPARE(engine().state()->transport.remainingMs, 120'000);

        // The current, running timer starts again from its whole duration.
        _clock.advance(50'000);
        page.playTimer(QStringLiteral("B"));
        QCOMPARE(states.count(), 2);
        // B had 70,000 ms left after the 50 seconds. The live value is used because it takes the
        // present time into account while the timer runs.
        QCOMPARE(engine().state()->transport.liveRemainingMs(_clock.nowMs()), 120'000);
        // Nothing follows later.
        QTest::qWait(150);
        QCOMPARE(states.count(), 2);
    }

    void clearAllAnnouncesItOnce() {
        ControllerPageViewModel page;
        QSignalSpy messages(&page, &ControllerPageViewModel::message);
        page.clearAllTimers(); // nothing to clear: no message
        QCOMPARE(messages.count(), 0);
        QVERIFY(engine().replaceAllTimers({timer("A", 60'000), timer("B", 60'000)}).ok());
        page.clearAllTimers();
        QCOMPARE(page.timerCount(), 0);
        // One message for the whole clearing, not one for each of the two timers.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Tous les timers ont été supprimés"));
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("success"));
        QCOMPARE(messages.at(0).at(2).toInt(), 2000);
    }

    void reorderPassesTheDropIndices() {
        QVERIFY(engine().replaceAllTimers({timer("A", 1000), timer("B", 1000), timer("C", 1000)}).ok());
        ControllerPageViewModel page;
        // The target is a gap in the list as it stands before the move, so 3 means after the last
        // row: A, B, C becomes B, C, A. Moving row 2 to gap 0 then gives A, B, C again.
        page.reorderTimers(0, 3);
        QCOMPARE(engine().state()->timers->back().id, std::string("A"));
        page.reorderTimers(2, 0);
        QCOMPARE(engine().state()->timers->front().id, std::string("A"));
        QSignalSpy messages(&page, &ControllerPageViewModel::message);
        // Row 5 does not exist in a list of three, which is reported as one error message.
        page.reorderTimers(5, 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("error"));
    }

    void liveCountdown_data() {
        QTest::addColumn<bool>("withTimer");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("overtime");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");

        // A 10-minute timer: orange from 2:00, red from 0:30.
        QTest::newRow("no timer at all") << false << false << false << qint64(0) << "Aucun timer" << grey;
        QTest::newRow("stopped at the start") << true << false << false << qint64(0) << "10:00" << green;
        QTest::newRow("stopped does not run down")
            << true << false << false << qint64(100'000) << "10:00" << green;
        // Seconds are rounded down: 598,500 ms left reads 09:58.
        QTest::newRow("running") << true << true << false << qint64(1'500) << "09:58" << green;
        QTest::newRow("at the yellow threshold")
            << true << true << false << qint64(480'000) << "02:00" << orange;
        // The colour follows the milliseconds, not the digits. 30,001 ms and 30,000 ms both read
        // 00:30, but only the second is red, since a threshold belongs to the colour it starts.
        QTest::newRow("just above red") << true << true << false << qint64(569'999) << "00:30" << orange;
        QTest::newRow("at the red threshold") << true << true << false << qint64(570'000) << "00:30" << red;
        // Without overtime the countdown stops at zero, even 300 seconds past the end.
        QTest::newRow("time is up") << true << true << false << qint64(900'000) << "00:00" << red;
        QTest::newRow("overtime, at zero") << true << true << true << qint64(600'000) << "00:00" << red;
        // 665,000 ms used of 600,000 leaves 65,000 ms over, shown with a plus sign. At exactly
        // zero there is no sign yet.
        QTest::newRow("overtime, past zero") << true << true << true << qint64(665'000) << "+01:05" << red;
        QTest::newRow("overtime, stopped before zero")
            << true << false << true << qint64(700'000) << "10:00" << green;
    }
    void liveCountdown() {
        QFETCH(bool, withTimer);
        if (withTimer) {
            QVERIFY(engine().replaceAllTimers({timer("A", 600'000)}).ok());
        }
        QFETCH(bool, overtime);
        engine().setOvertime(overtime);
        QFETCH(bool, running);
        if (running) {
            engine().start();
        }
        QFETCH(qint64, elapsedMs);
        _clock.advance(elapsedMs);
        // Built after the clock has moved, so the text and colour must be right from the start,
        // without waiting for a tick.
        LiveTimerViewModel display;
        QFETCH(QString, text);
        QCOMPARE(display.text(), text);
        QFETCH(QColor, color);
        QCOMPARE(display.color(), color);
    }

    // Nothing selected reads as such, in a calm grey, until a timer is chosen.
    void idleCountdownSaysNothingIsSelected() {
        LiveTimerViewModel display;
        QVERIFY(display.idle());
        QSignalSpy idle(&display, &LiveTimerViewModel::idleChanged);
        // Adding a timer does not select it, unlike replacing the whole list, so the display stays
        // idle with two timers. Its text also differs from the plain "Aucun timer" of an empty
        // list.
        QVERIFY(engine().addTimer(timer("A", 600'000)).ok());
        QVERIFY(engine().addTimer(timer("B", 300'000)).ok());
        QCOMPARE(display.text(), QStringLiteral("Aucun timer sélectionné"));
        QCOMPARE(display.color(), grey);
        engine().selectTimer("B");
        QVERIFY(!display.idle());
        // Neither addition was announced; only the selection was.
        QCOMPARE(idle.count(), 1);
        QCOMPARE(display.text(), QStringLiteral("05:00"));
        QCOMPARE(display.color(), green);
    }

    void liveCountdownMovesWithoutStateChanges() {
        QVERIFY(engine().replaceAllTimers({timer("A", 600'000)}).ok());
        engine().start();
        LiveTimerViewModel display;
        QCOMPARE(display.text(), QStringLiteral("10:00"));
        QSignalSpy changed(&display, &LiveTimerViewModel::textChanged);
        _clock.advance(61'000);
        // The ticker runs in real time, so the test waits for it to read the moved clock: 600,000
        // less 61,000 leaves 539,000 ms, or 08:59. The text jumps there from 10:00 in one change.
        QTRY_COMPARE(display.text(), QStringLiteral("08:59"));
        QCOMPARE(changed.count(), 1); // redrawn when the text moved, not at every tick
    }

    // The countdown wakes at the instant its digits flip, as the displays do, and not while paused.
    void liveCountdownWakesOnTheFlipOnly() {
        QVERIFY(engine().replaceAllTimers({timer("A", 600'000)}).ok());
        engine().start();
        _clock.advance(300);
        LiveTimerViewModel display;
        QCOMPARE(display.text(), QStringLiteral("09:59"));
        QVERIFY(display.ticker().isArmed());
        // 700 ms bring the time left to exactly 599,000, which still reads 09:59; one more is
        // needed for the digits to flip.
        QCOMPARE(display.ticker().armedForMs(), 701); // 599,700 ms left: "09:58" below 599,000
        engine().pause();
        QVERIFY(!display.ticker().isArmed());
        // The clock did not move during the pause, so the same wait is armed again.
        engine().start();
        QCOMPARE(display.ticker().armedForMs(), 701); // 599,700 ms left: "09:58" below 599,000
    }
};

QTEST_MAIN(ControllerPageViewModelTest)
#include "tst_controller_page_view_model.moc"
