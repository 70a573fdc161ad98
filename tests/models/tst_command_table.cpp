/*
 * Holds the table of show commands against small made-up shows: which commands each show refuses,
 * which timer GO would start, and how names, keys and remote names fit together. The first two
 * tests turn a keyword into a RoomState through show(), then ask isAvailable or goTarget about it.
 * The last one walks the table without a show. The refused commands and the remote names are
 * compared as whole lists, so a row added, renamed or moved in the table can require a change to
 * the expected text.
 */
#include "models/commands/command_table.h"

#include <QTest>

#include <set>
#include <string>

using namespace chronel::models;

namespace {

// A fixed instant in place of the clock, so the offsets taken from it below are the same at each
// run.
constexpr std::int64_t now = 1'700'000'000'000;

// "empty": no timer; "none": timers, none current; "paused": A current, stopped part-way;
// "running": A running; "overtime": A running past zero with "Dépassement" on; "last": B, the
// last, current and stopped.
RoomState show(const QByteArray &setup) {
    RoomState state = RoomState::initial(now);
    if (setup == "empty") {
        return state;
    }
    // Two presets and no timer: the preset commands depend on this list alone, the timer commands
    // stay refused.
    if (setup == "presets") {
        state.messagePresets = {{.text = "Pause"}, {.text = "Fin", .color = MessageColor::red}};
        return state;
    }
    state.timers = makeTimerList({Chronel::create({.id = "A", .title = "A", .durationMs = 60'000}),
                                  Chronel::create({.id = "B", .title = "B", .durationMs = 60'000})});
    if (setup == "none") {
        return state;
    }
    // Setups that reach this line other than "last" get A as current; a misspelt keyword would
    // therefore pass for "paused".
    state.currentId = setup == "last" ? "B" : "A";
    // Stopped with 30 s left of the timer's 60 s.
    state.transport = TransportState::stopped(30'000);
    if (setup == "running" || setup == "overtime") {
        // remainingMs is what was left at startedAt: 30 s left, started 10 s ago, makes 20 s left
        // at now.
        state.transport = TransportState{.running = true, .startedAt = now - 10'000, .remainingMs = 30'000};
    }
    if (setup == "overtime") {
        state.overtime = true;
        // Started 45 s ago with 30 s left, the timer is 15 s past zero at now.
        state.transport.startedAt = now - 45'000;
    }
    return state;
}

} // namespace

class CommandTableTest : public QObject {
    Q_OBJECT

private slots:
    // The commands that cannot run in each show; every other one can.
    void rulesFollowTheShow_data() {
        // The names in "unavailable" follow the order of the table, because the test joins the
        // refused ones and compares a single text.
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QByteArray>("unavailable");
        const QByteArray transport = "start pause toggle reset next previous addtime subtracttime";
        // The leading space lets this list be appended directly to another.
        const QByteArray presets = " preset1 preset2 preset3 preset4 preset5 preset6 preset7 preset8 preset9";
        QTest::newRow("empty show") << QByteArray("empty")
                                    << QByteArray("start pause toggle reset next previous select addtime "
                                                  "subtracttime go play") +
                                           presets;
        // Once there are timers, select, go and play become available even with none current; the
        // other timer commands still need a current one.
        QTest::newRow("no current timer") << QByteArray("none") << transport + presets;
        QTest::newRow("paused") << QByteArray("paused") << QByteArray("pause") + presets;
        QTest::newRow("running") << QByteArray("running") << QByteArray("start") + presets;
        QTest::newRow("overtime") << QByteArray("overtime") << QByteArray("start") + presets;
        // Two separate reasons: pause is refused because the timer is stopped, go because no timer
        // follows B.
        QTest::newRow("last timer") << QByteArray("last") << QByteArray("pause go") + presets;
        // A preset key works when the show has that many presets.
        QTest::newRow("two presets, no timer") << QByteArray("presets")
                                               << QByteArray("start pause toggle reset next previous select "
                                                             "addtime subtracttime go play preset3 preset4 "
                                                             "preset5 preset6 preset7 preset8 preset9");
    }

    void rulesFollowTheShow() {
        QFETCH(QByteArray, setup);
        QFETCH(QByteArray, unavailable);
        const RoomState state = show(setup);
        QStringList refused;
        for (const ShowCommandRow &row : commandTable()) {
            if (!isAvailable(row.kind, state)) {
                // The name is a string view, so its length is passed along instead of relying on a
                // terminator.
                refused << QString::fromUtf8(row.name.data(), qsizetype(row.name.size()));
            }
        }
        QCOMPARE(refused.join(' '), QString::fromUtf8(unavailable));
    }

    // GO's timer: the one after the current, whether it runs or not; the first with none current.
    void goStartsTheTimerAfterTheCurrentOne_data() {
        QTest::addColumn<QByteArray>("setup");
        QTest::addColumn<QString>("target");
        QTest::newRow("empty show") << QByteArray("empty") << QString();
        QTest::newRow("no current timer") << QByteArray("none") << QStringLiteral("A");
        QTest::newRow("paused") << QByteArray("paused") << QStringLiteral("B");
        QTest::newRow("running") << QByteArray("running") << QStringLiteral("B");
        QTest::newRow("last timer") << QByteArray("last") << QString();
    }

    void goStartsTheTimerAfterTheCurrentOne() {
        QFETCH(QByteArray, setup);
        QFETCH(QString, target);
        const RoomState state = show(setup);
        const Chronel *timer = goTarget(state);
        // A null target is shown as a null QString, which is what the rows without a timer expect.
        QCOMPARE(timer ? QString::fromStdString(timer->id) : QString(), target);
        // The availability of GO and its target have to agree: a key offered with no timer to
        // start, or the reverse, fails here.
        QCOMPARE(isAvailable(ShowCommandKind::Go, state), timer != nullptr);
        QCOMPARE(commandRow(ShowCommandKind::Go).key, std::string_view("Return"));
    }

    // Each name and key is one command's; the remote names are exactly the wire's.
    void namesAndKeysAreUnique() {
        std::set<std::string_view> names;
        std::set<std::string_view> keys;
        for (const ShowCommandRow &row : commandTable()) {
            QVERIFY2(names.insert(row.name).second, row.name.data());
            // Works in both directions: a remote row must be found by its name, and a local one
            // must not be.
            QCOMPARE(remoteCommandKind(row.name).has_value(), row.remote);
            // Rows without a key stay out of the set, where a second one would count as a
            // duplicate. A row with a key must also have its texts filled in.
            if (!row.key.empty()) {
                QVERIFY2(keys.insert(row.key).second, row.key.data());
                QVERIFY(!row.label.empty() && !row.keyText.empty() && !row.shortcutName.empty());
            }
        }
        QCOMPARE(QString::fromStdString(remoteCommandNames()),
                 QStringLiteral("start, pause, toggle, reset, next, previous, select, addtime, subtracttime, "
                                "message, hidemessage, flash, blackout, autoadvance, go, preset"));
        QVERIFY(!remoteCommandKind("play"));
        QVERIFY(!remoteCommandKind("preset1"));
        for (const ShowCommandRow &row : commandTable()) {
            const std::optional<int> number = presetNumber(row.kind);
            // The remote command "preset" shares the prefix but has no number of its own; the
            // local preset1 to preset9 do, hence the test on remote.
            QCOMPARE(number.has_value(), row.name.starts_with("preset") && !row.remote);
            if (number) {
                // The key is the preset's digit: preset3 answers to "3".
                QCOMPARE(row.key, std::string_view(std::to_string(*number)));
            }
        }
        QVERIFY(!remoteCommandKind("undo"));
    }
};

// No application object is created: these tests need no event loop.
QTEST_APPLESS_MAIN(CommandTableTest)
#include "tst_command_table.moc"
