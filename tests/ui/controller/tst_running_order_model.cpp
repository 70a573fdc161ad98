/*
 * Checks the list model behind the running order: that it mirrors the engine's timers row for row,
 * and that it tells its views no more than what changed. The engine publishes a state, the test
 * passes it to applyState, and the model compares it with its rows and emits insert, remove, move,
 * change or reset signals. Other tests cover the index computed for a drag and drop, the texts of
 * a row and the planned starts. Each test gets a new container, and with it a new engine, from
 * init; cleanup drops it again.
 */
#include "models/clock.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/controller/running_order_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace chronel;
using namespace chronel::models;
using chronel::providers::Container;
using chronel::providers::RoomStateNotifier;
using chronel::ui::RunningOrderModel;

using Operation = std::function<void(RoomStateNotifier &)>;
// QTest keeps its data columns in QVariants, so the function type has to be known to the meta-type
// system before it can serve as a column.
Q_DECLARE_METATYPE(Operation)

namespace {

// Builds a one-minute timer unless told otherwise; the title is derived from the id, so two timers
// with different ids differ in title too.
Chronel timer(const std::string &id, std::int64_t durationMs = 60'000, const std::string &speaker = {}) {
    return Chronel::create({.id = id, .title = "Timer " + id, .speaker = speaker, .durationMs = durationMs});
}

// An import of many timers (the count does not matter to the model, only that it is many).
std::vector<Chronel> manyTimers() {
    std::vector<Chronel> timers;
    // Ids run from import-0 to import-999 and so cannot clash with the single letters the tests
    // use.
    for (std::size_t i = 0; i < 1'000; ++i) {
        timers.push_back(timer("import-" + std::to_string(i)));
    }
    return timers;
}

// What one engine operation did to the model, in signals.
struct Signals {
    // These count signals, not rows: a thousand rows inserted in one block is inserted = 1. Since
    // each field defaults to zero, a case names only the signals it expects, and {} demands that
    // the model stay silent.
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    int reset = 0;
};

} // namespace

class RunningOrderModelTest : public QObject {
    Q_OBJECT

private:
    // Declared before the container that is built on it, so it is destroyed after it.
    ManualClock _clock;
    std::unique_ptr<Container> _container;

    // Usable only between init and cleanup; outside them the container pointer is null.
    RoomStateNotifier &engine() { return _container->roomStateProvider(); }

    // Reads the ids through data(), the way a view does, so a row the model has wrong shows up
    // here.
    static QStringList rowIds(const RunningOrderModel &model) {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row) {
            ids << model.data(model.index(row), RunningOrderModel::IdRole).toString();
        }
        return ids;
    }
    // The order the engine holds, which the model's rows are compared with.
    QStringList engineIds() {
        QStringList ids;
        for (const Chronel &t : *engine().state()->timers) {
            ids << QString::fromStdString(t.id);
        }
        return ids;
    }

private slots:
    void init() {
        // Emptied before the container is built, so nothing an earlier test stored there is around
        // when the new one starts.
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<Container>(_clock);
    }
    void cleanup() { _container.reset(); }

    void changesOnlyTheRowsTouched_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("reset");

        // Streams the counts in the order the columns were declared; the two orders have to change
        // together.
        auto row = [](const char *name, Operation op, Signals s) {
            QTest::newRow(name) << op << s.inserted << s.removed << s.moved << s.changed << s.reset;
        };
        // Every case starts from A, B, C, D with A current and stopped.
        row("start", [](RoomStateNotifier &e) { e.start(); }, {});
        // Running, pausing and adding time alter the transport, not what a row shows, so no row
        // may be redrawn for them.
        row("pause after start",
            [](RoomStateNotifier &e) {
                e.start();
                e.pause();
            },
            {});
        row("add time", [](RoomStateNotifier &e) { e.addTime(10'000); }, {});
        row("timecode frame",
            [](RoomStateNotifier &e) {
                e.updateTimecode({.type = TimeCodeType::artnet, .tc = "01:00:00:00"});
            },
            {});
        row("message", [](RoomStateNotifier &e) { e.showMessage("Hi", MessageColor::red); }, {});
        row("blackout", [](RoomStateNotifier &e) { e.setBlackout(true); }, {});
        // All four rows gain a planned start, yet one signal is expected: it has to span the whole
        // range instead of going out once a row.
        row("planned start", [](RoomStateNotifier &e) { e.setPlannedStart(9 * 60); }, {.changed = 1});
        // Without a plan, a timer added at the end alters no text in the rows above it.
        row("add", [](RoomStateNotifier &e) { (void)e.addTimer(timer("E")); }, {.inserted = 1});
        row("edit one", [](RoomStateNotifier &e) { (void)e.updateTimer(timer("C", 90'000, "Ada")); },
            {.changed = 1});
        // An import and its undo: one signal each, not one a row.
        row("import", [](RoomStateNotifier &e) { (void)e.addTimers(manyTimers(), QStringLiteral("Import")); },
            {.inserted = 1});
        // Two operations in one case: setting the plan accounts for one change signal, as in the
        // case above, and the import for the insertion and the second change.
        row("import with a plan",
            [](RoomStateNotifier &e) {
                e.setPlannedStart(9 * 60);
                (void)e.addTimers(manyTimers(), QStringLiteral("Import"));
            },
            {.inserted = 1, .changed = 2});
        row("import undone",
            [](RoomStateNotifier &e) {
                (void)e.addTimers(manyTimers(), QStringLiteral("Import"));
                (void)e.undo();
            },
            {.inserted = 1, .removed = 1});
        // B lies between rows that stay, and closing the gap must not count as moving them.
        row("delete a middle one", [](RoomStateNotifier &e) { (void)e.deleteTimer("B"); }, {.removed = 1});
        // A removal and no change signal beside it, unlike a selection, which costs two.
        row("delete the current one", [](RoomStateNotifier &e) { (void)e.deleteTimer("A"); }, {.removed = 1});
        // The target index counts the dragged row as still in place, so the end of a list of four
        // is 4, not 3.
        row("first to the end", [](RoomStateNotifier &e) { (void)e.reorderTimers(0, 4); }, {.moved = 1});
        // B is taken from row 1 and inserted before what was row 3, giving A, C, B, D.
        row("second below the third", [](RoomStateNotifier &e) { (void)e.reorderTimers(1, 3); },
            {.moved = 1});
        row("last to the top", [](RoomStateNotifier &e) { (void)e.reorderTimers(3, 0); }, {.moved = 1});
        // A loses the current mark and C gains it: one signal for each row, and none for B between
        // them.
        row("select another", [](RoomStateNotifier &e) { e.selectTimer("C"); }, {.changed = 2});
        // The two rows touched, A and B, are neighbours here, but they are still reported one by
        // one.
        row("next", [](RoomStateNotifier &e) { e.next(); }, {.changed = 2});
        // None of the old ids survives, so the model starts over with a reset instead of pairing
        // rows up.
        row("replace all",
            [](RoomStateNotifier &e) {
                (void)e.replaceAllTimers({timer("X"), timer("Y")});
            },
            {.reset = 1});
        // Emptying the list is one removal covering all the rows, not a reset.
        row("clear", [](RoomStateNotifier &e) { (void)e.clearAllTimers(); }, {.removed = 1});
    }
    void changesOnlyTheRowsTouched() {
        QFETCH(Operation, operation);
        QVERIFY(engine().replaceAllTimers({timer("A"), timer("B"), timer("C"), timer("D")}).ok());

        RunningOrderModel model;
        // Attached before the first applyState, so the initial fill is checked for consistent
        // signals and indexes as well. In QtTest mode a violation fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The first state is applied by hand, because stateChanged reports only what happens after
        // the connection is made.
        model.applyState(*engine().state());
        QCOMPARE(rowIds(model), engineIds());
        connect(&engine(), &RoomStateNotifier::stateChanged, &model,
                [&model](const RoomStatePtr &state) { model.applyState(*state); });

        // The spies are created after the initial fill, so their counts belong to the operation
        // alone.
        QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy movedSpy(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
        // Expected to stay at zero in each case: a reorder has to arrive as rowsMoved, which says
        // exactly which row went where.
        QSignalSpy layoutSpy(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy currentRowSpy(&model, &RunningOrderModel::currentRowChanged);
        const int currentRowBefore = model.currentRow();

        operation(engine());

        QFETCH(int, inserted);
        QCOMPARE(insertedSpy.count(), inserted);
        QFETCH(int, removed);
        QCOMPARE(removedSpy.count(), removed);
        QFETCH(int, moved);
        QCOMPARE(movedSpy.count(), moved);
        QFETCH(int, changed);
        QCOMPARE(changedSpy.count(), changed);
        QFETCH(int, reset);
        QCOMPARE(resetSpy.count(), reset);
        QCOMPARE(layoutSpy.count(), 0);
        QCOMPARE(rowIds(model), engineIds());
        // When the engine has no current timer, the expected flag is false for each row.
        for (int row = 0; row < model.rowCount(); ++row) {
            const bool current = engine().state()->currentId &&
                                 rowIds(model)[row] == QString::fromStdString(*engine().state()->currentId);
            QCOMPARE(model.data(model.index(row), RunningOrderModel::IsCurrentRole).toBool(), current);
        }
        // The row the list scrolls to follows the current timer, moves above it included.
        const std::optional<std::string> &currentId = engine().state()->currentId;
        // indexOf gives -1 for an id that is not in the list, the same value as for no current
        // timer.
        QCOMPARE(model.currentRow(),
                 currentId ? int(engineIds().indexOf(QString::fromStdString(*currentId))) : -1);
        // The signal goes out once if the row number ended up different and not at all otherwise.
        // Moving the first row to the end takes the current A from row 0 to row 3, so one is
        // expected; adding a timer at the end leaves A at 0, so none is.
        QCOMPARE(currentRowSpy.count(), model.currentRow() == currentRowBefore ? 0 : 1);
    }

    // The index handed to the engine's reorder, which counts the rows before the dragged one was
    // taken out; the engine then lands the row where it was dropped.
    void dropIndex_data() {
        QTest::addColumn<int>("dragged");
        // -1 means the pointer is over no row.
        QTest::addColumn<int>("rowUnder");
        // Tells the two cases of rowUnder = -1 apart: true is above the first row, false below the
        // last.
        QTest::addColumn<bool>("aboveRows");
        // -1 means there is nothing to move.
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("order");

        // Rows A, B, C, D.
        QTest::newRow("down onto the next row") << 0 << 1 << false << 2 << QStringList{"B", "A", "C", "D"};
        // Going down, the index is one past the row under the pointer: dropped on row 3 it is 4,
        // and once B has left row 1 it lands on row 3. Going up, it is the number of the row under
        // the pointer itself.
        QTest::newRow("down onto the last row") << 1 << 3 << false << 4 << QStringList{"A", "C", "D", "B"};
        QTest::newRow("up onto the first row") << 3 << 0 << false << 0 << QStringList{"D", "A", "B", "C"};
        QTest::newRow("up onto the row above") << 2 << 1 << false << 1 << QStringList{"A", "C", "B", "D"};
        QTest::newRow("onto itself") << 2 << 2 << false << -1 << QStringList{"A", "B", "C", "D"};
        QTest::newRow("above the rows") << 2 << -1 << true << 0 << QStringList{"C", "A", "B", "D"};
        QTest::newRow("below the rows") << 1 << -1 << false << 4 << QStringList{"A", "C", "D", "B"};
        // The row is already at that edge, so the answer is -1 instead of a move that changes
        // nothing; the same holds for the last row dropped below.
        QTest::newRow("the first, above the rows")
            << 0 << -1 << true << -1 << QStringList{"A", "B", "C", "D"};
        QTest::newRow("the last, below the rows")
            << 3 << -1 << false << -1 << QStringList{"A", "B", "C", "D"};
        QTest::newRow("a row past the end counts as below")
            << 0 << 9 << false << 4 << QStringList{"B", "C", "D", "A"};
        // Rows run from 0 to 3, so 4 is the first number out of range.
        QTest::newRow("no such dragged row") << 4 << 0 << false << -1 << QStringList{"A", "B", "C", "D"};
        QTest::newRow("negative dragged row") << -1 << 0 << false << -1 << QStringList{"A", "B", "C", "D"};
    }
    void dropIndex() {
        QVERIFY(engine().replaceAllTimers({timer("A"), timer("B"), timer("C"), timer("D")}).ok());
        RunningOrderModel model;
        model.applyState(*engine().state());
        QFETCH(int, dragged);
        QFETCH(int, rowUnder);
        QFETCH(bool, aboveRows);
        QFETCH(int, index);
        QCOMPARE(model.dropIndex(dragged, rowUnder, aboveRows), index);
        // -1 is no position and is not passed on; the check of the order then shows that the list
        // was left alone.
        if (index >= 0) {
            QVERIFY(engine().reorderTimers(dragged, index).ok());
        }
        QFETCH(QStringList, order);
        QCOMPARE(engineIds(), order);
    }

    void rowTexts() {
        // The 100-minute timer shows that minutes are not turned into hours in these texts; 45,500
        // ms shows that a part of a second is cut off, not rounded up.
        QVERIFY(engine().replaceAllTimers({timer("A", 6'000'000, "Ada"), timer("B", 45'500)}).ok());
        RunningOrderModel model;
        model.applyState(*engine().state());
        auto text = [&model](int row, RunningOrderModel::Role role) {
            return model.data(model.index(row), role).toString();
        };
        QCOMPARE(text(0, RunningOrderModel::SpeakerLineRole), QStringLiteral("Orateur: Ada"));
        QCOMPARE(text(0, RunningOrderModel::DurationLineRole), QStringLiteral("Durée: 100:00"));
        // The helper sets no warning times, so these two are what a timer gets when none are
        // given.
        QCOMPARE(text(0, RunningOrderModel::WarnYellowTextRole), QStringLiteral("20:00"));
        QCOMPARE(text(0, RunningOrderModel::WarnRedTextRole), QStringLiteral("5:00"));
        // No speaker gives an empty text, not a label with nothing after it.
        QCOMPARE(text(1, RunningOrderModel::SpeakerLineRole), QString());
        QCOMPARE(text(1, RunningOrderModel::DurationLineRole), QStringLiteral("Durée: 0:45"));
        QCOMPARE(text(1, RunningOrderModel::KindLineRole), QString());
    }

    // A row says what its timer counts and does at zero when it is not a plain countdown.
    void kindTexts_data() {
        // Only the fields that matter to the case; kindTexts adds the id and title.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("durationLine");
        QTest::addColumn<QString>("kindLine");
        QTest::newRow("until") << R"({"kind":"until","end_time":"18:30:15","end_action":"start_next"})"
                               << "Jusqu'à 18:30:15"
                               << "À zéro : lance le suivant";
        QTest::newRow("countup with target")
            << R"({"kind":"countup","duration_ms":600000,"end_action":"overtime"})"
            << "Chronomètre, objectif 10:00"
            << "À zéro : dépassement";
        // Counting up with no target has no zero to reach, so the stored action is left out of the
        // text.
        QTest::newRow("countup without target, its action unused")
            << R"({"kind":"countup","end_action":"hide"})"
            << "Chronomètre"
            << "";
        QTest::newRow("clock on the clock") << R"({"kind":"clock","fixed_start":"09:00"})"
                                            << "Horloge"
                                            << "Début fixe 09:00";
        QTest::newRow("title card") << R"({"kind":"none"})"
                                    << "Sans minuteur"
                                    << "";
        // When both parts are present the action comes first, then the fixed start, with a dot
        // between them.
        QTest::newRow("countdown selecting the next, fixed start")
            << R"({"duration_ms":60000,"end_action":"select_next","fixed_start":"14:00"})"
            << "Durée: 1:00"
            << "À zéro : sélectionne le suivant · Début fixe 14:00";
    }
    void kindTexts() {
        QFETCH(QString, json);
        QFETCH(QString, durationLine);
        QFETCH(QString, kindLine);
        chronel::models::Json fields = chronel::models::parseJson(json.toStdString());
        fields["id"] = "K";
        fields["title"] = "K";
        // Goes through fromJson, not create, so the kinds and actions are read from their stored
        // names.
        QVERIFY(engine().replaceAllTimers({Chronel::fromJson(fields)}).ok());
        RunningOrderModel model;
        model.applyState(*engine().state());
        QCOMPARE(model.data(model.index(0), RunningOrderModel::DurationLineRole).toString(), durationLine);
        QCOMPARE(model.data(model.index(0), RunningOrderModel::KindLineRole).toString(), kindLine);
    }

    // Each row's planned start follows the plan and every duration before it, past midnight too.
    void plannedStartsFollowThePlanAndTheList() {
        // 90, 45 and 1 minutes, chosen so that B starts exactly at midnight.
        QVERIFY(engine().replaceAllTimers({timer("A", 5'400'000), timer("B", 2'700'000), timer("C")}).ok());
        RunningOrderModel model;
        connect(&engine(), &RoomStateNotifier::stateChanged, &model,
                [&model](const RoomStatePtr &state) { model.applyState(*state); });
        model.applyState(*engine().state());
        const auto lines = [&model] {
            QStringList texts;
            for (int row = 0; row < model.rowCount(); ++row) {
                texts << model.data(model.index(row), RunningOrderModel::PlannedStartLineRole).toString();
            }
            return texts;
        };
        QCOMPARE(lines(), (QStringList{QString(), QString(), QString()}));
        engine().setPlannedStart(22 * 60 + 30);
        // 22:30 plus 90 minutes is 24:00, written 00:00; 45 minutes more puts C at 00:45.
        QCOMPARE(lines(),
                 (QStringList{QStringLiteral("Début prévu: 22:30"), QStringLiteral("Début prévu: 00:00"),
                              QStringLiteral("Début prévu: 00:45")}));
        // Shortening B from 45 to 30 minutes leaves its own start alone and brings C forward to
        // 00:30.
        QVERIFY(engine().updateTimer(timer("B", 1'800'000)).ok());
        QCOMPARE(lines().last(), QStringLiteral("Début prévu: 00:30"));
        QVERIFY(engine().reorderTimers(2, 0).ok());
        // The order is now C, A, B: C takes the plan's 22:30, A follows its one minute at 22:31,
        // and 90 minutes later B starts at 00:01.
        QCOMPARE(lines(),
                 (QStringList{QStringLiteral("Début prévu: 22:30"), QStringLiteral("Début prévu: 22:31"),
                              QStringLiteral("Début prévu: 00:01")}));
        // Taking the plan away has to empty the lines again, not leave the last times standing.
        engine().setPlannedStart(std::nullopt);
        QCOMPARE(lines(), (QStringList{QString(), QString(), QString()}));
    }
};

QTEST_GUILESS_MAIN(RunningOrderModelTest)
#include "tst_running_order_model.moc"
