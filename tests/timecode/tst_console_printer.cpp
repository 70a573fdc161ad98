/*
 * Checks the console printer from outside: printed lines wait in a queue, and batches move them to
 * a fake console whose capacity the test sets. The printer owns its FakeOutput, but the text lands
 * in a FakeConsole that the test keeps, so it can still be read once the printer is gone; the
 * console must therefore be declared first. All tests but the timer one call writeNextBatch() by
 * hand or let the destructor write, so they do not depend on timing.
 */
#include "services/console/console_printer.h"

#include <QTest>

using chronel::services::ConsoleLimits;
using chronel::services::ConsoleOutput;
using chronel::services::ConsolePrinter;

namespace {

// A console that takes at most `capacity` bytes per write (none while blocked).
struct FakeConsole {
    std::string text;
    std::size_t capacity = SIZE_MAX;
    // Counts the calls of writeAll(), to tell a waiting write from ordinary batches.
    int waitingWrites = 0;
};

class FakeOutput final : public ConsoleOutput {
public:
    explicit FakeOutput(FakeConsole &console) : _console(console) {}
    // Returns how many bytes were taken, which may be fewer than offered or none; the printer has
    // to keep the rest.
    std::size_t writeSome(std::string_view text) override {
        const std::size_t taken = std::min(text.size(), _console.capacity);
        _console.text.append(text.substr(0, taken));
        return taken;
    }
    // Ignores the capacity, as a write that waits until the console has taken everything.
    void writeAll(std::string_view text) override {
        ++_console.waitingWrites;
        _console.text.append(text);
    }

private:
    FakeConsole &_console;
};

// Limits for tests that drive the printer by hand: its timer never fires on its own.
ConsoleLimits byHand(ConsoleLimits limits) {
    // An hour in milliseconds, far longer than a test runs. The other limits stay as the caller
    // gave them.
    limits.tickMs = 3'600'000;
    return limits;
}

// Joins the expected lines with a newline after each one, the last included, as the printer writes
// them.
std::string lines(std::initializer_list<std::string_view> list) {
    std::string text;
    for (const std::string_view line : list) {
        text.append(line).push_back('\n');
    }
    return text;
}

void drain(ConsolePrinter &printer) {
    // The bound on rounds makes a printer that never empties its queue fail the comparison that
    // follows instead of hanging the test.
    for (int i = 0; i < 1000 && printer.queuedBytes() > 0; ++i) {
        printer.writeNextBatch();
    }
}

} // namespace

class ConsolePrinterTest : public QObject {
    Q_OBJECT

private slots:
    void writesInBoundedBatchesInOrder() {
        FakeConsole console;
        ConsolePrinter printer(std::make_unique<FakeOutput>(console), byHand({.linesPerTick = 2}));
        for (const char *line : {"a", "b", "c", "d", "e"}) {
            printer.print(line);
        }
        QCOMPARE(console.text, std::string()); // never at once
        // Five lines at two per batch need three batches: two, two and one.
        printer.writeNextBatch();
        QCOMPARE(console.text, lines({"a", "b"}));
        printer.writeNextBatch();
        printer.writeNextBatch();
        QCOMPARE(console.text, lines({"a", "b", "c", "d", "e"}));
        QCOMPARE(printer.queuedBytes(), std::size_t(0));
    }

    void batchIsBoundedInBytes() {
        FakeConsole console;
        ConsolePrinter printer(std::make_unique<FakeOutput>(console), byHand({.bytesPerTick = 10}));
        // Newlines count: "1234" and "5678" take 5 bytes each and fill the batch of 10 exactly.
        // "9" takes 2, and the 31 bytes of the next line do not fit beside it, so it goes out by
        // itself.
        printer.print("1234");
        printer.print("5678");
        printer.print("9");
        printer.print(std::string(30, 'x')); // longer than a batch: goes alone
        printer.writeNextBatch();
        QCOMPARE(console.text, lines({"1234", "5678"}));
        printer.writeNextBatch();
        QCOMPARE(console.text, lines({"1234", "5678", "9"}));
        printer.writeNextBatch();
        QCOMPARE(console.text, lines({"1234", "5678", "9", std::string(30, 'x')}));
    }

    void slowConsoleGetsTheRestLater() {
        FakeConsole console;
        console.capacity = 3;
        ConsolePrinter printer(std::make_unique<FakeOutput>(console), byHand({}));
        printer.print("hello");
        printer.print("world");
        printer.writeNextBatch();
        QCOMPARE(console.text, std::string("hel"));
        // The two lines are 12 bytes with their newlines, and the console took 3. It would have
        // taken more on another call, so this also shows that a batch ends at the first short
        // write.
        QCOMPARE(printer.queuedBytes(), std::size_t(9));
        // Printed while "hello" is half written: it must come after the rest of both lines, not in
        // the middle.
        printer.print("again");
        drain(printer);
        QCOMPARE(console.text, lines({"hello", "world", "again"}));
    }

    void fullQueueDropsAndSaysHowMany_data() {
        QTest::addColumn<std::size_t>("maxLines");
        QTest::addColumn<std::size_t>("maxBytes");
        QTest::addColumn<int>("width");
        // Either way three lines fit, a fourth does not, and two lines plus a notice do.
        QTest::newRow("bounded in lines") << std::size_t(3) << std::size_t(1 << 20) << 1;
        // A line is 101 bytes with its newline: three make 303, a fourth would make 404. Two lines
        // and the 60-byte notice make 262, so one more line would again pass 350.
        QTest::newRow("bounded in bytes") << std::size_t(1000) << std::size_t(350) << 100;
    }
    void fullQueueDropsAndSaysHowMany() {
        QFETCH(std::size_t, maxLines);
        QFETCH(std::size_t, maxBytes);
        QFETCH(int, width);
        const auto line = [width](char c) {
            // Not std::string(1, c) + ...: GCC 12 at -O3 reports a false -Wrestrict there (PR 105651).
            std::string text(std::size_t(width), '.');
            text.front() = c;
            return text;
        };
        FakeConsole console;
        console.capacity = 0; // a console that does not take anything for now
        ConsolePrinter printer(
            std::make_unique<FakeOutput>(console),
            byHand({.maxQueuedLines = maxLines, .maxQueuedBytes = maxBytes, .linesPerTick = 1}));
        for (const char c : std::string("1234567")) {
            printer.print(line(c));
        }
        QCOMPARE(printer.queuedLines(), std::size_t(3));
        QCOMPARE(printer.droppedLines(), std::uint64_t(4));
        QVERIFY(printer.queuedBytes() <= maxBytes);

        console.capacity = SIZE_MAX;
        printer.writeNextBatch(); // "1" leaves the queue; the notice takes the room it frees
        printer.print(line('8')); // no room yet: dropped as well, after the notice
        drain(printer);
        printer.print(line('9'));
        drain(printer);
        // Each notice counts only the lines dropped since the one before, 4 and then 1, and stands
        // where those lines would have been. droppedLines() keeps the total of 5.
        QCOMPARE(console.text,
                 lines({line('1'), line('2'), line('3'),
                        "⚠️ Console saturée: 4 ligne(s) de log non affichée(s)",
                        "⚠️ Console saturée: 1 ligne(s) de log non affichée(s)", line('9')}));
        QCOMPARE(printer.droppedLines(), std::uint64_t(5));
        QVERIFY(printer.peakQueuedBytes() <= maxBytes);
    }

    void lineLargerThanTheQueueIsDropped() {
        FakeConsole console;
        ConsolePrinter printer(std::make_unique<FakeOutput>(console), byHand({.maxQueuedBytes = 100}));
        // With its newline the line is 101 bytes, one more than the whole queue may hold, so it is
        // dropped even though the queue is empty. The notice comes before "ok".
        printer.print(std::string(100, 'x'));
        printer.print("ok");
        drain(printer);
        QCOMPARE(console.text, lines({"⚠️ Console saturée: 1 ligne(s) de log non affichée(s)", "ok"}));
    }

    void timerWritesOnItsOwn() {
        FakeConsole console;
        ConsolePrinter printer(std::make_unique<FakeOutput>(console), {.linesPerTick = 1, .tickMs = 1});
        printer.print("a");
        printer.print("b");
        // QTRY_COMPARE runs the event loop while it waits, without which the timer could not fire.
        // With one line per tick, two ticks are needed.
        QTRY_COMPARE(console.text, lines({"a", "b"}));
    }

    void installedPrinterTakesTheLogAndWritesTheRestWhenItGoes() {
        FakeConsole console;
        std::vector<std::string> before;
        // This writer stands for whatever was set before the printer: it must hear nothing while
        // the printer is installed and be back in place afterwards.
        const chronel::LogWriter previous =
            chronel::setLogWriter([&before](std::string_view line) { before.emplace_back(line); });
        {
            // With no capacity nothing gets out through writeSome(), so the text found after the
            // scope comes from the destructor's writeAll().
            console.capacity = 0;
            ConsolePrinter printer(std::make_unique<FakeOutput>(console), byHand({.maxQueuedLines = 2}));
            printer.install();
            chronel::logLine("one");
            chronel::logLine("two");
            chronel::logLine("three");
            QVERIFY(before.empty());
        }
        // Both lines and the notice go out in a single waiting write.
        QCOMPARE(console.waitingWrites, 1);
        QCOMPARE(console.text,
                 lines({"one", "two", "⚠️ Console saturée: 1 ligne(s) de log non affichée(s)"}));
        chronel::logLine("after");
        QCOMPARE(before, std::vector<std::string>{"after"});
        // The test's writer refers to the local list, so it must be replaced before the function
        // returns.
        chronel::setLogWriter(previous);
    }
};

// The timer test needs an event loop, so a core application is created, without a GUI.
QTEST_GUILESS_MAIN(ConsolePrinterTest)
#include "tst_console_printer.moc"
