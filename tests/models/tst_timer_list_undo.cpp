/*
 * Checks that each kind of change to a timer list can be reversed, and the reversal reversed in
 * turn. applyInverse takes a list and an inverse and returns a new list together with the inverse
 * that leads back, so undo and redo are the same call fed with its own result. Lists are written
 * as short words, which keeps a row readable as before, change, after. A second test runs the same
 * round trip on a list large enough to show a search per timer.
 */
#include "models/timer_list_undo.h"

#include <QTest>

#include <sstream>

using namespace chronel::models;

// Needed for the "inverse" column, which holds a variant of the different change kinds.
Q_DECLARE_METATYPE(TimerListInverse)

namespace {

// Each word is a timer: its first letter is the id, the whole word the title ("B2" is B edited).
TimerList list(const std::string &words) {
    // Words are split on whitespace, so an empty string gives an empty list.
    std::vector<Chronel> timers;
    std::istringstream in(words);
    for (std::string word; in >> word;) {
        timers.push_back(Chronel::create({.id = word.substr(0, 1), .title = word, .durationMs = 1'000}));
    }
    return makeTimerList(std::move(timers));
}

Chronel one(const std::string &word) {
    // Needs at least one word, as front() of an empty list is undefined. The timer is returned by
    // value because the list made here does not outlive the call.
    return list(word)->front();
}

QString words(const TimerList &timers) {
    // Shows titles rather than ids, so that an edit is visible: A and A2 share the id "A". The
    // single blank between titles means a row's "start" must be written the same way to compare
    // equal.
    QStringList titles;
    for (const Chronel &timer : *timers) {
        titles << QString::fromStdString(timer.title);
    }
    return titles.join(u' ');
}

} // namespace

class TimerListUndoTest : public QObject {
    Q_OBJECT

private slots:
    // Applying an inverse changes only what it names, and what it returns puts the list back as it
    // was: undo followed by redo ends where it started, whatever else the list holds.
    void applyAndApplyBack_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<TimerListInverse>("inverse");
        QTest::addColumn<QString>("applied");

        QTest::newRow("a deleted timer goes back to its place")
            << "A C" << TimerListInverse{InsertTimers{.timers = {{1, one("B")}}}} << "A B C";
        // Positions are those in the finished list, which is why they must ascend: B D becomes A B
        // D, then A B C D, then A B C D E. Each insert relies on the earlier ones having shifted
        // the rest.
        QTest::newRow("several, positions ascending")
            << "B D"
            << TimerListInverse{InsertTimers{.timers = {{0, one("A")}, {2, one("C")}, {4, one("E")}}}}
            << "A B C D E";
        QTest::newRow("a position past the end is the end")
            << "A" << TimerListInverse{InsertTimers{.timers = {{5, one("B")}}}} << "A B";
        // The timer already in the list stays, with its own title. The inverse returned must not
        // name B either, or applying it would take out a timer that this step never added.
        QTest::newRow("an id already in the list is not added twice")
            << "A B" << TimerListInverse{InsertTimers{.timers = {{0, one("B2")}}}} << "A B";
        QTest::newRow("an id twice among those put back is added once")
            << "A" << TimerListInverse{InsertTimers{.timers = {{1, one("B")}, {2, one("B2")}}}} << "A B";
        // To lead back, the returned inverse has to hold B at 1 and D at 3, the places in the list
        // before removal.
        QTest::newRow("added timers are taken out, the others stay")
            << "A B C D" << TimerListInverse{RemoveTimers{.ids = {"B", "D"}}} << "A C";
        QTest::newRow("a timer no longer there is not removed")
            << "A" << TimerListInverse{RemoveTimers{.ids = {"Z"}}} << "A";
        // Only the content is replaced; the place stays as it is now. The way back has to carry
        // A2.
        QTest::newRow("an edit is reversed by id, wherever the timer went")
            << "C A2 B" << TimerListInverse{RestoreTimer{.previous = one("A")}} << "C A B";
        QTest::newRow("an edit of a timer gone changes nothing")
            << "A" << TimerListInverse{RestoreTimer{.previous = one("B")}} << "A";
        // The index counts without the moved timer: C is taken out, leaving A B D, and goes in at
        // 2. The way back is index 0.
        QTest::newRow("a moved timer goes back, the others keep their order")
            << "C A B D" << TimerListInverse{MoveTimer{.id = "C", .index = 2}} << "A B C D";
        QTest::newRow("a move past the end goes to the end")
            << "A B C" << TimerListInverse{MoveTimer{.id = "A", .index = 9}} << "B C A";
        QTest::newRow("a move of a timer gone changes nothing")
            << "A" << TimerListInverse{MoveTimer{.id = "Z", .index = 0}} << "A";
        QTest::newRow("a replaced list comes back whole")
            << "A" << TimerListInverse{RestoreList{.timers = list("B C")}} << "B C";
        QTest::newRow("a cleared list comes back")
            << "" << TimerListInverse{RestoreList{.timers = list("A B")}} << "A B";
        // Nothing is set in this RestoreList. words() dereferences the outcome, so it has to be a
        // real list with no timers in it.
        QTest::newRow("a list that was empty") << "A B" << TimerListInverse{RestoreList{}} << "";
    }
    void applyAndApplyBack() {
        QFETCH(QString, start);
        QFETCH(TimerListInverse, inverse);
        QFETCH(QString, applied);

        const TimerList before = list(start.toStdString());
        const AppliedInverse undone = applyInverse(before, inverse);
        QCOMPARE(words(undone.timers), applied);
        const AppliedInverse redone = applyInverse(undone.timers, undone.inverse);
        QCOMPARE(words(redone.timers), start);
        // A third application shows that the inverse returned by the redo is as good as the first
        // one.
        QCOMPARE(words(applyInverse(redone.timers, redone.inverse).timers), applied);
        QCOMPARE(words(before), start); // the list given is shared by other states: never changed
    }

    // Adding a large import and taking it out again are each one pass over the list: with a search
    // of the list for every timer's id, these 200,000 timers would not finish within the test's time.
    void largeListsInOnePass() {
        constexpr std::size_t count = 200'000;
        std::vector<Chronel> kept;
        InsertTimers added;
        for (std::size_t i = 0; i < count; ++i) {
            kept.push_back(Chronel::create({.id = "k" + std::to_string(i), .title = "K", .durationMs = 1}));
            // Odd positions interleave the two sets: k0 a0 k1 a1 and so on. The last one, 2 *
            // 199'999 + 1 = 399'999, is the final place of the doubled list, so no position is
            // clamped.
            added.timers.emplace_back(
                2 * i + 1, Chronel::create({.id = "a" + std::to_string(i), .title = "A", .durationMs = 1}));
        }
        const TimerList before = makeTimerList(std::move(kept));
        const AppliedInverse withImport = applyInverse(before, added);
        QCOMPARE(withImport.timers->size(), 2 * count);
        QCOMPARE((*withImport.timers)[1].id, std::string("a0"));
        QCOMPARE(withImport.timers->back().id, "a" + std::to_string(count - 1));
        const AppliedInverse undone = applyInverse(withImport.timers, withImport.inverse);
        QCOMPARE(undone.timers->size(), count);
        QCOMPARE(undone.timers->back().id, "k" + std::to_string(count - 1));
        // Taking out the import must give back an insertion that holds all of it; std::get throws
        // if the inverse is of another kind.
        QCOMPARE(std::get<InsertTimers>(undone.inverse).timers.size(), count);
    }
};

QTEST_APPLESS_MAIN(TimerListUndoTest)
#include "tst_timer_list_undo.moc"
