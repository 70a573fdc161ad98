// What the lean displays are sent: the view without the running order, and the changes a display
// holding one view needs to show the next.
#include "models/display/display_view.h"
#include "models/schedule/schedule_projection.h"

#include <QTest>

using namespace chronel::models;

namespace {

Json parse(const char *text) {
    return parseJson(text);
}

// JSON written with backquotes for its quotes, to keep the tables readable.
QByteArray j(const char *text) {
    // Every backquote is replaced, so the text itself cannot contain one.
    return QByteArray(text).replace('`', '"');
}

// Builds timers t0, t1 and so on, ten minutes each, with the one at index current selected. The
// index is not checked: it must be below count, or the current id names no timer. The 300
// characters of notes are there to make a view that let them through visibly larger.
RoomState showOf(std::size_t count, std::size_t current) {
    std::vector<Chronel> timers;
    for (std::size_t i = 0; i < count; ++i) {
        timers.push_back(Chronel::create({.id = "t" + std::to_string(i),
                                          .title = "Session " + std::to_string(i),
                                          .speaker = "Intervenant",
                                          .durationMs = 600 * 1000,
                                          .notes = std::string(300, 'n')}));
    }
    RoomState state = RoomState::initial(1000);
    // copyWith returns a new state with these two members replaced. The current id and the list
    // are set together, so the id refers to a timer of the same list.
    return state.copyWith(
        {.currentId = "t" + std::to_string(current), .timers = makeTimerList(std::move(timers))});
}

} // namespace

class DisplayViewTest : public QObject {
    Q_OBJECT

private slots:
    // The current timer and the next whole, without notes; nothing of the rest of the order.
    void viewHoldsCurrentAndNext_data() {
        // In the three text columns, an empty expectation stands for null in the view.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("plannedStart");
        QTest::addColumn<QString>("nextPlannedStart");
        QTest::newRow("first of three") << 3 << 0 << "t1"
                                        << ""
                                        << "";
        // The order has a planned start, but with no timer after the current one there is nothing
        // to plan, so the next start stays null.
        QTest::newRow("last of three") << 3 << 2 << ""
                                       << "14:00"
                                       << "";
        QTest::newRow("middle of 200") << 200 << 100 << "t101"
                                       << ""
                                       << "";
        // Ten-minute timers: the next one's planned start after the durations before it, past
        // midnight as a time of day.
        QTest::newRow("planned") << 3 << 0 << "t1"
                                 << "14:00"
                                 << "14:10";
        // The planned start is that of the first timer, not of the current one. Before t101 come
        // 101 timers of 10 minutes, 1010 minutes in all; 09:05 is minute 545, the sum is 1555, and
        // taking off the 1440 minutes of a day leaves 115, or 01:55.
        QTest::newRow("planned past midnight") << 200 << 100 << "t101"
                                               << "09:05"
                                               << "01:55";
    }

    void viewHoldsCurrentAndNext() {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(QString, next);
        QFETCH(QString, plannedStart);
        QFETCH(QString, nextPlannedStart);
        RoomState state = showOf(std::size_t(count), std::size_t(current));
        state.plannedStartMinutes = parseTimeOfDay(plannedStart.toStdString());
        const Json view = displayView(state);
        // Null is handled apart because it holds no string to read.
        QCOMPARE(view["next_planned_start"].is_null()
                     ? QString()
                     : QString::fromStdString(view["next_planned_start"].get<std::string>()),
                 nextPlannedStart);
        QVERIFY(!view.contains("timers"));
        QCOMPARE(view["current"]["id"].get<std::string>(), "t" + std::to_string(current));
        QCOMPARE(view["current"]["speaker"].get<std::string>(), std::string("Intervenant"));
        QVERIFY(!view["current"].contains("notes"));
        QCOMPARE(view["next"].is_null() ? QString()
                                        : QString::fromStdString(view["next"]["id"].get<std::string>()),
                 next);
        // The same bound applies to 3 timers and to 200, so the view cannot grow with the running
        // order. The notes of 200 timers alone would take 60,000 characters.
        QVERIFY(dumpCompact(view).size() < 1500);
    }

    // With no current timer there is no next one either, although the show still has three. GO
    // differs here: its target is then the first timer.
    void viewWithoutCurrent() {
        RoomState state = showOf(3, 0);
        state.currentId.reset();
        const Json view = displayView(state);
        QVERIFY(view["current"].is_null());
        QVERIFY(view["next"].is_null());
    }

    // held, next → the members sent (as a JSON object text).
    void changes_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QByteArray>("sent");
        // A stopped clock. The members running, remaining_ms and started_at appear both inside
        // transport and beside it, so the cases below change them in both places.
        const QByteArray paused =
            j("{`utc_now`:1000,`transport`:{`running`:false,`remaining_ms`:60000},`running`:false,`remaining_"
              "ms`:60000,`started_at`:null,`blackout`:false}");
        QTest::newRow("nothing changed") << paused << paused << QByteArray("{}");
        // While the clock is stopped, a later utc_now changes nothing on screen, so a view that
        // differs by it alone sends nothing.
        QTest::newRow("paused, taken later")
            << paused
            << QByteArray(j("{`utc_now`:5000,`transport`:{`running`:false,`remaining_ms`:60000},`running`:"
                            "false,`remaining_ms`:60000,`started_at`:null,`blackout`:false}"))
            << QByteArray("{}");
        QTest::newRow("blackout only")
            << paused
            << QByteArray(j("{`utc_now`:1000,`transport`:{`running`:false,`remaining_ms`:60000},`running`:"
                            "false,`remaining_ms`:60000,`started_at`:null,`blackout`:true}"))
            << QByteArray(j("{`blackout`:true}"));
        // The clock's members travel together: remaining_ms is still 60000 and is sent all the
        // same, because it has to be read with the new started_at. Blackout did not change and is
        // left out.
        QTest::newRow("started")
            << paused
            << QByteArray(j("{`utc_now`:2000,`transport`:{`running`:true,`started_at`:2000,`remaining_ms`:"
                            "60000},`running`:true,`remaining_ms`:60000,`started_at`:2000,`blackout`:false}"))
            << QByteArray(j("{`utc_now`:2000,`transport`:{`running`:true,`started_at`:2000,`remaining_ms`:"
                            "60000},`running`:true,`remaining_ms`:60000,`started_at`:2000}"));
        const QByteArray running =
            j("{`utc_now`:2000,`transport`:{`running`:true,`started_at`:2000,`remaining_ms`:60000,`elapsed_"
              "ms`:0},`running`:true,`remaining_ms`:60000,`started_at`:2000}");
        // Two views of a running clock are the same when they reach zero at the same instant: 2000
        // + 60000 and 5000 + 57000 both give 62000. The raw numbers differ, yet nothing is sent.
        QTest::newRow("running, taken 3 s later")
            << running
            << QByteArray(
                   j("{`utc_now`:5000,`transport`:{`running`:true,`started_at`:5000,`remaining_ms`:57000,`"
                     "elapsed_ms`:3000},`running`:true,`remaining_ms`:57000,`started_at`:5000}"))
            << QByteArray("{}");
        // Here the end falls at 5000 + 56999 = 61999, one millisecond before the 62000 held. That
        // much is put down to rounding and is not sent.
        QTest::newRow("running, a millisecond of rounding")
            << running
            << QByteArray(
                   j("{`utc_now`:5000,`transport`:{`running`:true,`started_at`:5000,`remaining_ms`:56999,`"
                     "elapsed_ms`:3001},`running`:true,`remaining_ms`:56999,`started_at`:5000}"))
            << QByteArray("{}");
        // The end moves from 62000 to 5000 + 117000 = 122000, a minute later, so the whole clock
        // group goes out.
        QTest::newRow("running, a minute added")
            << running
            << QByteArray(
                   j("{`utc_now`:5000,`transport`:{`running`:true,`started_at`:5000,`remaining_ms`:117000,`"
                     "elapsed_ms`:3000},`running`:true,`remaining_ms`:117000,`started_at`:5000}"))
            << QByteArray(
                   j("{`utc_now`:5000,`transport`:{`running`:true,`started_at`:5000,`remaining_ms`:117000,`"
                     "elapsed_ms`:3000},`running`:true,`remaining_ms`:117000,`started_at`:5000}"));
        QTest::newRow("member new to the display")
            << QByteArray("{}") << QByteArray(j("{`next`:{`id`:`t2`}}"))
            << QByteArray(j("{`next`:{`id`:`t2`}}"));
    }

    void changes() {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, next);
        QFETCH(QByteArray, sent);
        // Not const: takeDisplayChanges returns what to send and also updates the held view it is
        // given, so that the next call compares with what the display now has.
        Json holding = parse(held.constData());
        const Json nextView = parse(next.constData());
        QCOMPARE(QByteArray::fromStdString(dumpCompact(takeDisplayChanges(holding, nextView))), sent);
        // What the display holds afterwards shows the same as the next view.
        Json again = holding;
        // Asking again for the same view must give nothing. If the held view were not brought up
        // to date, the same changes would be sent a second time.
        QCOMPARE(QByteArray::fromStdString(dumpCompact(takeDisplayChanges(again, nextView))),
                 QByteArray("{}"));
    }

    // A display extrapolates (value, rate, instant); a new anchor goes out only when that would
    // stray or a second has passed.
    void timecodeAnchors_data() {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<bool>("due");
        // Builds one timecode object, with timestamp in milliseconds. The extra text goes just
        // before the closing brace, so it has to start with its own comma.
        const auto tc = [](const char *value, int timestamp, const char *fps = "30", const char *extra = "") {
            return QByteArray(j("{`type`:`ARTNET`,`tc`:`")) + value + j("`,`fps`:`") + fps +
                   j("`,`drop`:false,`source`:`UDP 6454`,`timestamp`:") + QByteArray::number(timestamp) +
                   extra + "}";
        };
        // The display works out the value from the held one: 33 ms at 30 frames a second is 0.99
        // frame, close enough to the one frame received.
        QTest::newRow("next frame on time") << tc("01:00:00:00", 1000) << tc("01:00:00:01", 1033) << false;
        QTest::newRow("half a second on") << tc("01:00:00:00", 1000) << tc("01:00:00:15", 1500) << false;
        // The value is exactly where the display would have it, 30 frames on; the full second
        // elapsed is what makes a new anchor due.
        QTest::newRow("a second on") << tc("01:00:00:00", 1000) << tc("01:00:01:00", 2000) << true;
        // 200 ms is 6 frames, and 6 frames after 00:59:59:29 is 01:00:00:05: the comparison
        // carries over seconds, minutes and hours.
        QTest::newRow("across a minute") << tc("00:59:59:29", 1000) << tc("01:00:00:05", 1200) << false;
        // After 100 ms the display is at frame 3 while the source is at frame 1, and two frames of
        // difference are enough to send.
        QTest::newRow("two frames late") << tc("01:00:00:00", 1000) << tc("01:00:00:01", 1100) << true;
        QTest::newRow("jump forward") << tc("01:00:00:00", 1000) << tc("02:00:00:00", 1033) << true;
        QTest::newRow("jump back") << tc("01:00:00:10", 1000) << tc("01:00:00:00", 1033) << true;
        // 40 ms is one frame at 25 a second, so the value fits its own rate; the change of rate is
        // enough, since the display would go on counting at 30.
        QTest::newRow("rate change") << tc("01:00:00:00", 1000) << tc("01:00:00:01", 1040, "25") << true;
        QTest::newRow("source starts") << QByteArray("null") << tc("01:00:00:00", 1000) << true;
        QTest::newRow("source gone") << tc("01:00:00:00", 1000) << QByteArray("null") << true;
        QTest::newRow("still none") << QByteArray("null") << QByteArray("null") << false;
        // The value is on time, 3 frames in 100 ms, but without this anchor the display would keep
        // counting past a source that has stopped.
        QTest::newRow("stopped") << tc("01:00:00:00", 1000)
                                 << tc("01:00:00:03", 1100, "30", j(",`stopped`:true")) << true;
        // A stopped value is not extrapolated: 200 ms later it is still frame 3, as held, and
        // nothing needs sending.
        QTest::newRow("stopped again, same value")
            << tc("01:00:00:03", 1100, "30", j(",`stopped`:true"))
            << tc("01:00:00:03", 1300, "30", j(",`stopped`:true")) << false;
        QTest::newRow("runs again") << tc("01:00:00:03", 1100, "30", j(",`stopped`:true"))
                                    << tc("01:00:00:04", 1500) << true;
        // The timestamp goes back by 4 s, so the time elapsed since the held anchor is negative
        // and cannot serve to extrapolate.
        QTest::newRow("clock set back") << tc("01:00:00:00", 5000) << tc("01:00:00:01", 1000) << true;
        // A value that cannot be read cannot be compared with the expected one, so it is passed on
        // instead of being held back.
        QTest::newRow("unreadable value") << tc("01:00:00:00", 1000) << tc("garbage", 1033) << true;
    }

    void timecodeAnchors() {
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, next);
        QFETCH(bool, due);
        QCOMPARE(timecodeAnchorDue(parse(held.constData()), parse(next.constData())), due);
    }

    // 30 frames a second for ten seconds: about one anchor a second goes out.
    void steadyTimecodeSendsAnAnchorASecond() {
        // Starts with nothing held, so the first frame goes out at once. The same object is kept
        // through the loop, and takeDisplayChanges updates it when an anchor is sent.
        Json held = Json::object();
        int sent = 0;
        for (int frame = 0; frame < 300; ++frame) {
            const int seconds = frame / 30;
            char label[16];
            // The label takes 11 characters and its terminator, within the 16 of the buffer. Ten
            // seconds never reach a new minute, so the minutes can stay fixed.
            std::snprintf(label, sizeof label, "01:00:%02d:%02d", seconds, frame % 30);
            Json view = Json::object();
            // The multiplication comes before the division, so the whole-number timestamps do not
            // drift: frame 1 is at 1033, frame 30 at exactly 2000.
            view["timecode"] = {{"type", "ARTNET"},     {"tc", label},
                                {"fps", "30"},          {"drop", false},
                                {"source", "UDP 6454"}, {"timestamp", 1000 + frame * 1000 / 30}};
            sent += takeDisplayChanges(held, view).empty() ? 0 : 1;
        }
        // An anchor at frames 0, 30 and so on up to 270 makes 10; one more is allowed. Fewer would
        // leave displays without an anchor for over a second, and many more would mean that frames
        // on time are being sent.
        QVERIFY2(sent >= 10 && sent <= 11, qPrintable(QString::number(sent)));
    }
};

// The functions tested work on values passed to them, so no application object is needed.
QTEST_APPLESS_MAIN(DisplayViewTest)
#include "tst_display_view.moc"
