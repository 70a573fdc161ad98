/*
 * Drives a show engine through its command dispatcher and compares the whole resulting show,
 * written as one line of text, with what each data row expects. A row names a setup, which
 * prepare() builds on a fresh container; the command is then dispatched, and show() describes the
 * state at the clock's present instant. Remote commands first go through the parser from a name
 * and JSON arguments, while window commands are built directly. The clock moves only when a test
 * advances it, so the remaining times are exact to the millisecond. The last test swaps the
 * container for a new one to see what was saved.
 */
#include "models/clock.h"
#include "models/log_sink.h"
#include "models/remote/remote_command.h"
#include "providers/container.h"
#include "providers/show_command_dispatcher.h"
#include "providers/room_state_provider.h"
#include "remote_show.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <variant>

using namespace chronel;
using chronel::models::Json;
using chronel::models::RemoteCommandOutcome;
using chronel::providers::Container;
using chronel::providers::RoomStateNotifier;

Q_DECLARE_METATYPE(chronel::models::RoomStatePtr)

class ShowCommandDispatcherTest : public QObject {
    Q_OBJECT

private:
    // Declared before the container that is built on it, so that members destroyed in reverse
    // order leave the clock alive longer than its user.
    models::ManualClock _clock;
    std::unique_ptr<Container> _container;

    // Looks the engine up in the present container at each call, so it follows a replacement; a
    // reference kept across one would dangle.
    RoomStateNotifier &engine() { return _container->roomStateProvider(); }

    // The show before the command: A, B, C of 10 s, 20 s and 30 s, and then
    //   "stopped": A current, stopped;   "running": A running for 2 s;
    //   "last": C current, stopped;      "none": no current timer;
    //   "message": A stopped, with "Salut" in orange, hidden;
    //   "switches": A stopped, blackout and automatic advance on; "presets": A stopped, two presets;
    //   "cleared": A current, and then the list cleared; "undone": that clearing undone.
    void prepare(const QByteArray &setup) {
        // Every setup starts from these three timers. "stopped" matches no branch below and is
        // this state unchanged, and so would be a misspelt setup name. A failing QVERIFY leaves
        // prepare() only, not the test that called it.
        QVERIFY(engine().replaceAllTimers(testing::threeRemoteTimers()).ok());
        if (setup == "running") {
            engine().start();
            // A's 10000 ms less these 2000 give the 8000 that the "running" rows expect whenever a
            // command leaves the time alone.
            _clock.advance(2'000);
        } else if (setup == "last") {
            engine().selectTimer("C");
        } else if (setup == "none") {
            // Clearing and then adding the timers one at a time leaves none of them current,
            // whereas replacing the whole list makes A current.
            QVERIFY(engine().clearAllTimers().ok());
            for (const auto &[id, ms] :
                 {std::pair("A", 10'000), std::pair("B", 20'000), std::pair("C", 30'000)}) {
                QVERIFY(engine().addTimer(testing::remoteTimer(id, ms)).ok());
            }
        } else if (setup == "message") {
            engine().showMessage("Salut", models::MessageColor::orange);
            // Hiding keeps the text and its colour, which is what lets a later flash without
            // arguments bring "Salut" back in orange.
            engine().hideMessage();
        } else if (setup == "presets") {
            engine().setMessagePresets({{.text = "Pause", .color = models::MessageColor::orange},
                                        {.text = "Fin", .color = models::MessageColor::red}});
        } else if (setup == "cleared" || setup == "undone") {
            // The clearing leaves a step to undo, and undoing it leaves one to redo: the Undo and
            // Redo rows each need their own of these two histories.
            QVERIFY(engine().clearAllTimers().ok());
            if (setup == "undone") {
                QVERIFY(engine().undo().ok());
            }
        } else if (setup == "switches") {
            // Both switches are on, so that a row turning one off also shows that the other was
            // left alone.
            engine().setBlackout(true);
            engine().setAutoAdvance(true);
        }
    }

    // The clock's time is passed in because a running timer's remaining time depends on the
    // instant it is asked for. The parts read: timer, state and milliseconds left; message, colour
    // and visibility; then the switches that are on.
    std::string show() { return testing::describeShow(*engine().state(), _clock.nowMs()); }

private slots:
    void initTestCase() { qRegisterMetaType<models::RoomStatePtr>(); }

    void init() {
        // Runs before each data row, and empties the data folder before the container is built, so
        // that files from an earlier row cannot shape the new one's state.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
    }

    void cleanup() { _container.reset(); }

    void commandsReachTheEngine_data() {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("arguments");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("unknownTimer");

        // Streams the values in the order the columns were added, which QTest requires along with
        // matching types. The arguments are JSON text, "null" standing for a command sent without
        // any.
        const auto row = [](const char *tag, const char *setup, const char *name, const char *arguments,
                            const char *expected, bool unknownTimer = false) {
            QTest::newRow(tag) << QByteArray(setup) << QByteArray(name) << QByteArray(arguments)
                               << QByteArray(expected) << unknownTimer;
        };
        row("start", "stopped", "start", "null", "A running 10000 | - green hidden |");
        row("start while running keeps the time", "running", "start", "null",
            "A running 8000 | - green hidden |");
        row("start without timer", "none", "start", "null", "- stopped 0 | - green hidden |");
        row("pause", "running", "pause", "null", "A stopped 8000 | - green hidden |");
        row("pause while stopped", "stopped", "pause", "null", "A stopped 10000 | - green hidden |");
        row("toggle starts", "stopped", "toggle", "null", "A running 10000 | - green hidden |");
        row("toggle pauses", "running", "toggle", "null", "A stopped 8000 | - green hidden |");
        row("toggle without timer", "none", "toggle", "null", "- stopped 0 | - green hidden |");
        // Reset both stops the timer and gives back its full duration: from 8000 running to 10000
        // stopped.
        row("reset", "running", "reset", "null", "A stopped 10000 | - green hidden |");
        row("next", "stopped", "next", "null", "B stopped 20000 | - green hidden |");
        row("next on the last", "last", "next", "null", "C stopped 30000 | - green hidden |");
        row("next without timer", "none", "next", "null", "- stopped 0 | - green hidden |");
        row("go from a stopped timer", "stopped", "go", "null", "B running 20000 | - green hidden |");
        row("go from a running timer", "running", "go", "null", "B running 20000 | - green hidden |");
        // With no current timer, go starts the first one, unlike start, toggle and next, which
        // leave the show as it was.
        row("go without a current timer starts the first", "none", "go", "null",
            "A running 10000 | - green hidden |");
        row("go on the last", "last", "go", "null", "C stopped 30000 | - green hidden |");
        row("previous", "last", "previous", "null", "B stopped 20000 | - green hidden |");
        // With nothing before A, the command changes nothing: A is neither stopped nor reset, yet
        // the outcome is still Applied.
        row("previous on the first", "running", "previous", "null", "A running 8000 | - green hidden |");
        row("select by id", "running", "select", R"({"id": "C"})", "C stopped 30000 | - green hidden |");
        // Indexes count from one, so 2 is B; with three timers, 4 is the first index past the end.
        row("select by index", "stopped", "select", R"({"index": 2})", "B stopped 20000 | - green hidden |");
        // Selecting the timer that is already current still stops it and restores its duration,
        // 8000 becoming 10000.
        row("select the current", "running", "select", R"({"index": 1})",
            "A stopped 10000 | - green hidden |");
        row("select unknown id", "running", "select", R"({"id": "Z"})", "A running 8000 | - green hidden |",
            true);
        row("select past the end", "running", "select", R"({"index": 4})",
            "A running 8000 | - green hidden |", true);
        row("addtime", "stopped", "addtime", R"({"ms": 60000})", "A stopped 70000 | - green hidden |");
        // The time is added to what remains, not to the duration: 8000 + 60000 = 68000, and the
        // timer keeps running.
        row("addtime while running", "running", "addtime", R"({"ms": 60000})",
            "A running 68000 | - green hidden |");
        row("addtime without timer", "none", "addtime", R"({"ms": 60000})", "- stopped 0 | - green hidden |");
        // 8000 - 60000 would be -52000; the remaining time is held at 0 and the timer stays in the
        // running state.
        row("subtracttime stops at zero", "running", "subtracttime", R"({"ms": 60000})",
            "A running 0 | - green hidden |");
        row("message", "stopped", "message", R"({"text": "Bonjour", "color": "red"})",
            "A stopped 10000 | Bonjour red shown |");
        row("hidemessage", "message", "hidemessage", "null", "A stopped 10000 | Salut orange hidden |");
        row("flash with text", "stopped", "flash", R"({"text": "Stop", "color": "red"})",
            "A stopped 10000 | Stop red shown flash |");
        row("flash the message as it is", "message", "flash", "null",
            "A stopped 10000 | Salut orange shown flash |");
        // With no text to flash the command has no effect, but it counts as applied and gives no
        // reason.
        row("flash without any message", "stopped", "flash", "null", "A stopped 10000 | - green hidden |");
        row("preset", "presets", "preset", R"({"index": 2})", "A stopped 10000 | Fin red shown |");
        // Only two presets exist. The refusal has the same UnknownTimer outcome as a missing
        // timer, hence the true at the end.
        row("preset past the last", "presets", "preset", R"({"index": 3})",
            "A stopped 10000 | - green hidden |", true);
        row("blackout on", "stopped", "blackout", R"({"value": true})",
            "A stopped 10000 | - green hidden | blackout");
        row("blackout off", "switches", "blackout", R"({"value": false})",
            "A stopped 10000 | - green hidden | auto");
        // Null arguments toggle a switch, as the text "toggle" does: blackout goes from on to off
        // and automatic advance stays on.
        row("blackout toggled", "switches", "blackout", "null", "A stopped 10000 | - green hidden | auto");
        row("autoadvance on", "stopped", "autoadvance", R"({"value": true})",
            "A stopped 10000 | - green hidden | auto");
        row("autoadvance toggled", "stopped", "autoadvance", R"({"value": "toggle"})",
            "A stopped 10000 | - green hidden | auto");
        row("autoadvance toggled off", "switches", "autoadvance", "null",
            "A stopped 10000 | - green hidden | blackout");
    }

    void commandsReachTheEngine() {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, arguments);
        QFETCH(QByteArray, expected);
        QFETCH(bool, unknownTimer);
        prepare(setup);
        const auto parsed =
            models::parseRemoteCommand(name.toStdString(), Json::parse(arguments.toStdString()));
        // Each row must parse into a command; this check has to come before the std::get below,
        // which throws if the variant holds anything else.
        QVERIFY(std::holds_alternative<models::RemoteCommand>(parsed));

        // Holds the state from before the dispatch, so that a refusal can be checked by comparing
        // the pointers and not merely the contents.
        const models::RoomStatePtr before = engine().state();
        const providers::CommandResult result =
            _container->showCommandDispatcherProvider().dispatch(std::get<models::RemoteCommand>(parsed));

        QCOMPARE(result.outcome,
                 unknownTimer ? RemoteCommandOutcome::UnknownTimer : RemoteCommandOutcome::Applied);
        // A reason is given exactly when the command is refused.
        QCOMPARE(result.reason.empty(), !unknownTimer);
        QCOMPARE(QByteArray::fromStdString(show()), expected);
        if (unknownTimer) {
            // Refused: not even a new state for the displays.
            QCOMPARE(engine().state(), before);
        }
    }

    // The window's own commands: a row's play button, the M key, undo and redo.
    void windowCommands_data() {
        QTest::addColumn<QByteArray>("setup");
        // The enum travels as an int, which QTest can store without a metatype declaration, and is
        // cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("refusal");
        const auto row = [](const char *tag, const char *setup, models::ShowCommandKind kind,
                            const char *argument, const char *expected, const char *refusal = "") {
            QTest::newRow(tag) << QByteArray(setup) << int(kind) << QByteArray(argument)
                               << QByteArray(expected) << QByteArray(refusal);
        };
        using K = models::ShowCommandKind;
        row("play a row", "stopped", K::Play, "C", "C running 30000 | - green hidden |");
        // Playing a row starts it from its full duration even if it is already running, so 8000
        // becomes 10000; the start command would have kept 8000.
        row("play the running row again", "running", K::Play, "A", "A running 10000 | - green hidden |");
        row("play an unknown row", "running", K::Play, "Z", "A running 8000 | - green hidden |",
            "id: no timer has this id");
        row("the M key shows", "stopped", K::ToggleMessage, "Bonjour",
            "A stopped 10000 | Bonjour green shown |");
        // While a message is shown the key only hides it: the text passed along is ignored and
        // "Salut" keeps its place.
        row("the M key hides", "message", K::ToggleMessage, "Bonjour",
            "A stopped 10000 | Salut orange hidden |");
        row("the M key without a text", "stopped", K::ToggleMessage, "",
            "A stopped 10000 | - green hidden |");
        row("undo brings the cleared list back", "cleared", K::Undo, "",
            "A stopped 10000 | - green hidden |");
        row("redo clears it again", "undone", K::Redo, "", "- stopped 0 | - green hidden |");
        row("help changes nothing", "running", K::Help, "", "A running 8000 | - green hidden |");
    }

    void windowCommands() {
        QFETCH(QByteArray, setup);
        QFETCH(int, kind);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, refusal);
        prepare(setup);
        // prepare() leaves the message hidden, and the key would then show one; it is shown again
        // here so that the row tests hiding.
        if (setup == "message") {
            engine().showMessage("Salut", models::MessageColor::orange);
        }
        models::ShowCommand command{.kind = models::ShowCommandKind(kind)};
        // The one argument column serves two fields: a timer id for Play, a text for the other
        // kinds, empty where they need none.
        if (command.kind == models::ShowCommandKind::Play) {
            command.timerId = argument.toStdString();
        } else {
            command.text = argument.toStdString();
        }
        const providers::CommandResult result = _container->showCommandDispatcherProvider().dispatch(command);
        QCOMPARE(QByteArray::fromStdString(result.reason), refusal);
        QCOMPARE(result.applied(), refusal.isEmpty());
        QCOMPARE(QByteArray::fromStdString(show()), expected);
    }

    // Blackout and automatic advance are show settings: a remote change is saved like the window's.
    void switchesAreSaved() {
        prepare("stopped");
        // A default Json is null, so this toggles blackout from off to on.
        const auto command = std::get<models::RemoteCommand>(models::parseRemoteCommand("blackout", Json()));
        _container->showCommandDispatcherProvider().dispatch(command);
        // Stands for a relaunch. init() does not run in between, so what the first container saved
        // is still there for this one.
        _container = std::make_unique<Container>(_clock);
        QVERIFY(engine().state()->blackout);
    }
};

// Runs the tests on a QCoreApplication, without any window system.
QTEST_GUILESS_MAIN(ShowCommandDispatcherTest)
#include "tst_show_command_dispatcher.moc"
