/*
 * Checks how two looks at the show turn into trigger events, and how long it takes until the next
 * band or overtime minute. Each row describes the show as a small Look, stateOf() builds a full
 * room state from it, and the functions under test get that state with an explicit time. Events
 * are compared as one joined string, so their order is checked as well as their presence. Times
 * are plain numbers, so no test waits.
 */
#include "models/automation/show_events.h"

#include <QStringList>
#include <QTest>

using namespace chronel::models;

namespace {

// A look at the show: the current timer (A, C or B, in that order; empty for none), its transport
// and what the displays show.
struct Look {
    // Names a timer of stateOf() by its id.
    QString current{};
    bool running{};
    // Time left at nowMs, as stateOf() lets the transport start at that instant.
    qint64 remainingMs{};
    qint64 overtimeMs{};
    // The setting that allows overtime, apart from overtimeMs, which is the time counted.
    bool overtime{};
    // Empty means that no message is visible.
    QString message{};
    bool blackout{};
};

// Its value has no meaning of its own: the tests use offsets from it.
constexpr qint64 nowMs = 1'000'000;

RoomState stateOf(const Look &look) {
    // The order decides which timer ends the show: B is last, although its id would sort before C.
    // C has both thresholds at 10 s, so that two bands can be entered at the same instant.
    std::vector<Chronel> timers = {
        Chronel::create({.id = "A",
                         .title = "Ouverture",
                         .durationMs = 60'000,
                         .warnYellowMs = 20'000,
                         .warnRedMs = 5'000}),
        Chronel::create(
            {.id = "C", .title = "Pause", .durationMs = 30'000, .warnYellowMs = 10'000, .warnRedMs = 10'000}),
        Chronel::create({.id = "B",
                         .title = "Clôture",
                         .durationMs = 60'000,
                         .warnYellowMs = 20'000,
                         .warnRedMs = 5'000}),
    };
    RoomState state = RoomState::initial(nowMs).copyWith({
        .blackout = look.blackout,
        .overtime = look.overtime,
        .message = SpeakerMessage{.text = look.message.toStdString(), .visible = !look.message.isEmpty()},
        .timers = makeTimerList(std::move(timers)),
        .transport =
            TransportState{.running = look.running,
                           .startedAt = look.running ? std::optional<std::int64_t>(nowMs) : std::nullopt,
                           .remainingMs = look.remainingMs,
                           .overtimeMs = look.overtimeMs},
    });
    // Without a name the state keeps the current timer of a new room, which has none.
    if (!look.current.isEmpty()) {
        state.currentId = look.current.toStdString();
    }
    return state;
}

QString names(const std::vector<AutomationTrigger> &triggers) {
    QStringList list;
    for (const AutomationTrigger trigger : triggers) {
        // The length is passed along with the pointer, so the name need not end in a null.
        list << QString::fromUtf8(triggerName(trigger).data(), static_cast<int>(triggerName(trigger).size()));
    }
    return list.join(QLatin1Char(','));
}

} // namespace

// Lets Look be a column of the test tables. The macro has to stand at global scope, hence after
// the unnamed namespace.
Q_DECLARE_METATYPE(Look)

class ShowEventsTest : public QObject {
    Q_OBJECT

private slots:
    void events_data() {
        QTest::addColumn<Look>("before");
        QTest::addColumn<Look>("after");
        QTest::addColumn<QString>("events");

        const Look stoppedA{.current = "A", .remainingMs = 60'000};
        const Look runningA{.current = "A", .running = true, .remainingMs = 60'000};
        // Equal looks at the same time must give no event, even while the timer runs.
        QTest::newRow("nothing moved (a timecode frame, a rename)") << runningA << runningA << "";
        QTest::newRow("a timer is loaded") << Look{} << stoppedA << "timer_loaded";
        QTest::newRow("it starts") << stoppedA << runningA << "timer_started";
        QTest::newRow("it pauses") << runningA << stoppedA << "timer_paused";
        // The transport runs before and after, yet this counts as a start, because it is another
        // timer that runs now.
        QTest::newRow("the next one, started in the same state")
            << runningA << Look{.current = "C", .running = true, .remainingMs = 30'000}
            << "timer_loaded,timer_started";
        QTest::newRow("the next one, stopped: no pause of the first")
            << runningA << Look{.current = "C", .remainingMs = 30'000} << "timer_loaded";
        // Without a current timer afterwards, the end of the run is not reported as a pause.
        QTest::newRow("the running order emptied") << runningA << Look{} << "";
        // The threshold itself belongs to the band: the step from 20'001 to 20'000 is enough.
        QTest::newRow("orange reached, on the threshold")
            << Look{.current = "A", .running = true, .remainingMs = 20'001}
            << Look{.current = "A", .running = true, .remainingMs = 20'000} << "warning";
        // Both looks are already under the orange threshold of 20'000, so warning does not come
        // again.
        QTest::newRow("red reached") << Look{.current = "A", .running = true, .remainingMs = 5'001}
                                     << Look{.current = "A", .running = true, .remainingMs = 4'000}
                                     << "danger";
        // One jump from 60'000 to 0 reports each band crossed, from the highest to the lowest, and
        // does so for a stopped timer too.
        QTest::newRow("time taken away past every band")
            << stoppedA << Look{.current = "A", .remainingMs = 0} << "warning,danger,zero";
        QTest::newRow("equal thresholds pass both at once")
            << Look{.current = "C", .running = true, .remainingMs = 10'001}
            << Look{.current = "C", .running = true, .remainingMs = 9'999} << "warning,danger";
        QTest::newRow("zero, not the last timer")
            << Look{.current = "A", .running = true, .remainingMs = 1}
            << Look{.current = "A", .running = true, .remainingMs = 0} << "zero";
        QTest::newRow("zero on the last timer ends the show")
            << Look{.current = "B", .running = true, .remainingMs = 1}
            << Look{.current = "B", .running = true, .remainingMs = 0} << "zero,show_end";
        // Bands are compared within one timer, so the drop from A's 60 s to B's 0 is no crossing.
        QTest::newRow("loading the last timer at zero is no end")
            << runningA << Look{.current = "B", .remainingMs = 0} << "timer_loaded";
        // Zero was reached earlier, so the first millisecond beyond it gives overtime alone.
        QTest::newRow("overtime begins past zero")
            << Look{.current = "A", .running = true, .overtime = true}
            << Look{.current = "A", .running = true, .overtimeMs = 1, .overtime = true} << "overtime";
        QTest::newRow("no overtime without the setting")
            << Look{.current = "A", .running = true} << Look{.current = "A", .running = true, .overtimeMs = 1}
            << "";
        // Going from 3 s back to 60 s only leaves bands, and leaving one is no event.
        QTest::newRow("time given back goes down the bands silently")
            << Look{.current = "A", .running = true, .remainingMs = 3'000} << runningA << "";
        // C starts with 5 s left, below both its thresholds, but bands it was never seen above are
        // not reported.
        QTest::newRow("a new timer starts the bands over")
            << Look{.current = "A", .running = true, .remainingMs = 3'000}
            << Look{.current = "C", .running = true, .remainingMs = 5'000} << "timer_loaded,timer_started";
        QTest::newRow("message shown")
            << stoppedA << Look{.current = "A", .remainingMs = 60'000, .message = "Fin"} << "message_shown";
        // Visible before and after: the changed text is what counts as a new message, with no
        // message_hidden in between.
        QTest::newRow("another text replaces it")
            << Look{.current = "A", .remainingMs = 60'000, .message = "Fin"}
            << Look{.current = "A", .remainingMs = 60'000, .message = "Merci"} << "message_shown";
        QTest::newRow("message hidden")
            << Look{.current = "A", .remainingMs = 60'000, .message = "Fin"} << stoppedA << "message_hidden";
        QTest::newRow("blackout on") << stoppedA
                                     << Look{.current = "A", .remainingMs = 60'000, .blackout = true}
                                     << "blackout_on";
        // Needs no current timer.
        QTest::newRow("blackout off") << Look{.blackout = true} << Look{} << "blackout_off";
    }
    void events() {
        QFETCH(Look, before);
        QFETCH(Look, after);
        QFETCH(QString, events);
        // Both looks are taken at the same time, so the events come from the differences between
        // the states alone.
        QCOMPARE(names(showEvents(stateOf(before), nowMs, stateOf(after), nowMs)), events);
    }

    // The same state looked at later: time alone moves the bands, each once.
    void timePassing() {
        // Starts 1 s above the orange threshold: 999 ms later 20'001 ms are left, and 1 ms more
        // reaches it.
        const RoomState running = stateOf({.current = "A", .running = true, .remainingMs = 21'000});
        QCOMPARE(names(showEvents(running, nowMs, running, nowMs + 999)), QString());
        QCOMPARE(names(showEvents(running, nowMs, running, nowMs + 1'000)), QString("warning"));
        // The interval begins exactly on the threshold, which the call before has already
        // reported. Consecutive calls must therefore share their boundary, or an event would be
        // lost or doubled.
        QCOMPARE(names(showEvents(running, nowMs + 1'000, running, nowMs + 2'000)), QString());
        // 30 s on, the 21 s have run out: red and zero were both passed. A is not the last timer
        // and overtime is off, so nothing follows.
        QCOMPARE(names(showEvents(running, nowMs + 2'000, running, nowMs + 30'000)), QString("danger,zero"));
    }

    void nextBand_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<qint64>("wait"); // -1: none
        // 30'000 left minus the threshold of 20'000.
        QTest::newRow("to orange") << Look{.current = "A", .running = true, .remainingMs = 30'000}
                                   << qint64(10'000);
        // On the threshold the band has been entered, so the wait is for the next one: 20'000
        // minus 5'000, not 0.
        QTest::newRow("on orange, to red")
            << Look{.current = "A", .running = true, .remainingMs = 20'000} << qint64(15'000);
        QTest::newRow("to zero") << Look{.current = "A", .running = true, .remainingMs = 3'000}
                                 << qint64(3'000);
        // Overtime begins past zero, so from exactly zero it is one millisecond away.
        QTest::newRow("overtime's first ms")
            << Look{.current = "A", .running = true, .overtime = true} << qint64(1);
        // The last band is behind and overtime is off, so there is nothing left to wait for.
        QTest::newRow("at zero without overtime") << Look{.current = "A", .running = true} << qint64(-1);
        QTest::newRow("stopped") << Look{.current = "A", .remainingMs = 30'000} << qint64(-1);
        QTest::newRow("no timer") << Look{.running = true} << qint64(-1);
    }
    void nextBand() {
        QFETCH(Look, look);
        QFETCH(qint64, wait);
        // An absent wait becomes -1, which the table can hold; the real waits in it are positive.
        QCOMPARE(msUntilNextBand(stateOf(look), nowMs).value_or(-1), wait);
    }

    // The chime of each minute of overtime: the minutes counted so far and the wait for the next.
    void overtimeMinutes_data() {
        QTest::addColumn<Look>("look");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("wait"); // -1: none
        QTest::newRow("counting, before +1:00")
            << Look{.current = "A", .running = true, .overtimeMs = 59'999, .overtime = true} << qint64(0)
            << qint64(1);
        // A minute just completed is counted and the wait is a whole new minute; a wait of 0 would
        // point at the same chime again.
        QTest::newRow("on +1:00") << Look{.current = "A",
                                          .running = true,
                                          .overtimeMs = 60'000,
                                          .overtime = true}
                                  << qint64(1) << qint64(60'000);
        // 125'000 ms hold two whole minutes, and the third ends at 180'000, which is 55'000 away.
        QTest::newRow("past +2:00") << Look{.current = "A",
                                            .running = true,
                                            .overtimeMs = 125'000,
                                            .overtime = true}
                                    << qint64(2) << qint64(55'000);
        // Stopping keeps the minutes counted but removes the wait, as the overtime no longer
        // grows.
        QTest::newRow("stopped in overtime")
            << Look{.current = "A", .overtimeMs = 125'000, .overtime = true} << qint64(2) << qint64(-1);
        QTest::newRow("time left") << Look{.current = "A",
                                           .running = true,
                                           .remainingMs = 1'000,
                                           .overtime = true}
                                   << qint64(0) << qint64(-1);
        // With the setting off, overtime in the transport does not count, not even the two minutes
        // it holds here.
        QTest::newRow("overtime off")
            << Look{.current = "A", .running = true, .overtimeMs = 125'000} << qint64(0) << qint64(-1);
    }
    void overtimeMinutes() {
        QFETCH(Look, look);
        QFETCH(qint64, minutes);
        QFETCH(qint64, wait);
        QCOMPARE(overtimeMinutesOf(stateOf(look), nowMs), minutes);
        QCOMPARE(msUntilNextOvertimeMinute(stateOf(look), nowMs).value_or(-1), wait);
    }
};

// The functions are called directly with their times, so no application object or event loop is
// needed.
QTEST_APPLESS_MAIN(ShowEventsTest)
#include "tst_show_events.moc"
