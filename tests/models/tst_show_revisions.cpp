/*
 * Checks which revision numbers an edit moves. threeTimers() gives a start state with its numbers
 * stamped, a row's function makes a changed copy, and ShowRevisions::advanced compares the two
 * states and returns the new numbers, which the test joins into one text. An edit raises the
 * show's number, and the parts it changed take that same number.
 */
#include "models/room_state.h"
#include "models/show_revisions.h"

#include <QTest>

#include <functional>

using namespace chronel::models;

namespace {

Chronel timer(const std::string &id, std::int64_t durationMs = 10'000) {
    return Chronel::create({.id = id, .title = "Timer " + id, .durationMs = durationMs});
}

// A, B, C, each stamped at the revision the list was made: 1.
RoomState threeTimers() {
    RoomState empty = RoomState::initial(0);
    RoomState state = empty.copyWith({.timers = makeTimerList({timer("A"), timer("B"), timer("C")})});
    // Stamping is a separate step that needs both states, so it comes once the list is in place.
    // Settings and look stay at 0, as nothing has changed them.
    state.revisions = empty.revisions.advanced(empty, state);
    return state;
}

} // namespace

// Which numbers an edit moves: the show's and those of the items it changed, nothing for what is
// no edit.
class ShowRevisionsTest : public QObject {
    Q_OBJECT

private slots:
    void advanced_data() {
        QTest::addColumn<std::function<RoomState(const RoomState &)>>("change");
        // The show, list, settings, look and A, B, C's numbers after the change, from all at 1.
        QTest::addColumn<QString>("expected");
        using Change = std::function<RoomState(const RoomState &)>;
        // The timers are captured by value, because the row's function runs after this slot has
        // returned.
        const auto list = [](std::vector<Chronel> timers) {
            return Change(
                [timers](const RoomState &s) { return s.copyWith({.timers = makeTimerList(timers)}); });
        };
        QTest::newRow("nothing") << Change([](const RoomState &s) { return s.copyWith({}); })
                                 << "1 1 0 0 1 1 1";
        // The list is a new object with equal timers, so the comparison has to go by content.
        QTest::newRow("same list, new copy") << list({timer("A"), timer("B"), timer("C")}) << "1 1 0 0 1 1 1";
        QTest::newRow("one timer changed")
            << list({timer("A"), timer("B", 5'000), timer("C")}) << "2 2 0 0 1 2 1";
        // Order belongs to the list, so the list's number moves while the timers keep theirs.
        QTest::newRow("moved") << list({timer("B"), timer("A"), timer("C")}) << "2 2 0 0 1 1 1";
        // B is gone, and a timer that is not in the list reads as 0.
        QTest::newRow("one taken out") << list({timer("A"), timer("C")}) << "2 2 0 0 1 0 1";
        QTest::newRow("one added") << list({timer("A"), timer("B"), timer("C"), timer("D")})
                                   << "2 2 0 0 1 1 1";
        QTest::newRow("transport and message") << Change([](const RoomState &s) {
            return s.copyWith({.message = SpeakerMessage{.text = "Salut", .visible = true},
                               .transport = TransportState{.running = true, .remainingMs = 5}});
        }) << "1 1 0 0 1 1 1";
        // The settings number goes from 0 straight to 2: it takes the show's new number and is not
        // counted up by one.
        QTest::newRow("a setting") << Change([](const RoomState &s) {
            return s.copyWith({.blackout = true});
        }) << "2 1 2 0 1 1 1";
        QTest::newRow("the planned start") << Change([](const RoomState &s) {
            RoomState next = s.copyWith({});
            next.plannedStartMinutes = 600;
            return next;
        }) << "2 1 2 0 1 1 1";
        QTest::newRow("the look") << Change([](const RoomState &s) {
            return s.copyWith({.customization = s.customization.copyWith({.showTimecode = true})});
        }) << "2 1 0 2 1 1 1";
    }

    void advanced() {
        QFETCH(std::function<RoomState(const RoomState &)>, change);
        QFETCH(QString, expected);
        const RoomState before = threeTimers();
        const ShowRevisions after = before.revisions.advanced(before, change(before));
        const QString got = QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                .arg(after.show)
                                .arg(after.list)
                                .arg(after.settings)
                                .arg(after.look)
                                .arg(after.timer("A"))
                                .arg(after.timer("B"))
                                .arg(after.timer("C"));
        QCOMPARE(got, expected);
    }
};

QTEST_APPLESS_MAIN(ShowRevisionsTest)
#include "tst_show_revisions.moc"
