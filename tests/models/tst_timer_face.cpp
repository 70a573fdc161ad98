/*
 * Checks what a timer shows as its big digits, with colour band, end text and flags, and how long
 * that picture stays the same. Both tests build a RoomState that holds a single current timer,
 * parsed from JSON, and pass the instant in as a number. sharedFaces compares a whole face with
 * rows from a case file; nextChange checks only the wait until the next change, with a small table
 * of its own. The timer's id and the state's currentId have to agree, as both functions are given
 * the timer that currentTimer() finds.
 */
#include "cases/case_file.h"
#include "models/display/timer_face.h"

#include <QTest>

using namespace chronel::models;

// Lets a whole JSON row travel as one test column, so the case file's nested state need not be
// spread over many columns.
Q_DECLARE_METATYPE(chronel::models::Json)

// The big digits by kind and end action, on the rows the display page's tests run too.
class TimerFaceTest : public QObject {
    Q_OBJECT

private slots:
    void sharedFaces_data() {
        QTest::addColumn<Json>("row");
        const Json cases = chronel::testing::readCaseFile("timer_faces.json");
        QVERIFY(cases.is_object());
        for (const Json &row : cases.at("rows")) {
            QTest::newRow(row.at("name").get<std::string>().c_str()) << row;
        }
    }
    void sharedFaces() {
        QFETCH(Json, row);
        // "state" is the input; the keys beside it in the row are the expected face.
        const Json &shown = row.at("state");
        const Json &transport = shown.at("transport");
        RoomState state;
        state.timers = makeTimerList({Chronel::fromJson(shown.at("current"))});
        // Has to equal the id inside the row's "current" object, or currentTimer() finds nothing
        // to hand to timerFace.
        state.currentId = "t";
        state.autoAdvance = shown.at("auto_advance").get<bool>();
        state.overtime = shown.at("overtime").get<bool>();
        // A null started_at becomes an empty optional, and a row without overtime_ms means 0.
        state.transport = {.running = transport.at("running").get<bool>(),
                           .startedAt = transport.at("started_at").is_null()
                                            ? std::nullopt
                                            : std::optional(transport.at("started_at").get<std::int64_t>()),
                           .remainingMs = transport.at("remaining_ms").get<std::int64_t>(),
                           .overtimeMs = transport.value("overtime_ms", std::int64_t{0})};
        // The instant and the UTC offset both come from the row, so a clock's digits can be
        // written down in advance, whatever the machine's time zone.
        const TimerFace face = timerFace(state, *state.currentTimer(), row.at("now").get<std::int64_t>(),
                                         shown.at("utc_offset_ms").get<std::int64_t>());
        QCOMPARE(QString::fromStdString(face.digits),
                 QString::fromStdString(row.at("digits").get<std::string>()));
        // The case file holds bands by name. The conversion gives both sides of QCOMPARE the same
        // type, which it requires.
        QCOMPARE(std::string(faceBandName(face.band)), row.at("band").get<std::string>());
        QCOMPARE(face.hidden, row.at("hidden").get<bool>());
        QCOMPARE(face.endText, row.at("end_text").get<std::string>());
        QCOMPARE(face.overtime, row.at("overtime").get<bool>());
    }

    // The instant the face next changes, for the window's ticker: whole seconds of what is shown,
    // the colour at the first millisecond past a target, every second for a clock.
    void nextChange_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::int64_t>("durationMs");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("running");
        QTest::addColumn<std::int64_t>("elapsedMs");
        QTest::addColumn<std::int64_t>("expected"); // -1: nothing changes by itself
        // 300 ms in, 9'700 are left. Digits are cut, so they hold until 8'999 is reached, 701 ms
        // later.
        QTest::newRow("countdown") << "countdown" << std::int64_t{10'000} << "" << true << std::int64_t{300}
                                   << std::int64_t{701};
        QTest::newRow("countdown stopped")
            << "countdown" << std::int64_t{10'000} << "" << false << std::int64_t{0} << std::int64_t{-1};
        // 12'000 of 10'000 ms have passed and no end action is given, so the digits rest at zero
        // although the transport still runs.
        QTest::newRow("countdown standing at zero")
            << "countdown" << std::int64_t{10'000} << "" << true << std::int64_t{12'000} << std::int64_t{-1};
        // Counting up, the change falls on the whole second itself: 5'000 - 4'300 = 700, without
        // the extra millisecond a countdown needs.
        QTest::newRow("countup's next second")
            << "countup" << std::int64_t{600'000} << "" << true << std::int64_t{4'300} << std::int64_t{700};
        // At exactly 5'000 the target is met but not passed; the colour turns at 5'001, long
        // before the next digit at 6'000.
        QTest::newRow("countup at its target, counting on") << "countup" << std::int64_t{5'000} << "overtime"
                                                            << true << std::int64_t{5'000} << std::int64_t{1};
        // The colour has already turned, so only the digits are left to change: 7'000 - 6'250 =
        // 750.
        QTest::newRow("countup past its target") << "countup" << std::int64_t{5'000} << "overtime" << true
                                                 << std::int64_t{6'250} << std::int64_t{750};
        // A duration of 0 means there is no target, hence no colour change to wait for, only the
        // second at 2'000.
        QTest::newRow("countup without target")
            << "countup" << std::int64_t{0} << "" << true << std::int64_t{1'900} << std::int64_t{100};
        // The time of day goes on without the transport: 400 ms into a second, the next one is 600
        // ms away.
        QTest::newRow("clock, stopped or not")
            << "clock" << std::int64_t{0} << "" << false << std::int64_t{400} << std::int64_t{600};
        QTest::newRow("title card") << "none" << std::int64_t{0} << "" << true << std::int64_t{400}
                                    << std::int64_t{-1};
    }
    void nextChange() {
        QFETCH(QString, kind);
        QFETCH(std::int64_t, durationMs);
        QFETCH(QString, action);
        QFETCH(bool, running);
        QFETCH(std::int64_t, elapsedMs);
        QFETCH(std::int64_t, expected);
        // Both warnings are 0, so that yellow and red add no change of their own before the end of
        // a countdown.
        Json timer = {{"id", "t"},
                      {"title", "T"},
                      {"duration_ms", durationMs},
                      {"kind", kind.toStdString()},
                      {"warn_yellow_ms", 0},
                      {"warn_red_ms", 0}};
        // An empty action leaves the key out altogether, so these rows run with whatever fromJson
        // takes by default.
        if (!action.isEmpty()) {
            timer["end_action"] = action.toStdString();
        }
        RoomState state;
        state.timers = makeTimerList({Chronel::fromJson(timer)});
        state.currentId = "t";
        // A whole number of seconds, which the clock row relies on: its 400 ms elapsed are then
        // also 400 ms into the second.
        const std::int64_t start = 1'000'000;
        // A stopped transport has no start instant, so elapsedMs then moves only "now" and the
        // full duration remains.
        state.transport = {.running = running,
                           .startedAt = running ? std::optional<std::int64_t>(start) : std::nullopt,
                           .remainingMs = durationMs};
        const std::optional<std::int64_t> next =
            msUntilFaceChanges(state, *state.currentTimer(), start + elapsedMs);
        // Maps "nothing changes by itself" to the -1 used in the table.
        QCOMPARE(next.value_or(-1), expected);
    }
};

QTEST_APPLESS_MAIN(TimerFaceTest)
#include "tst_timer_face.moc"
