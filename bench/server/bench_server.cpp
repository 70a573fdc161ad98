// Speed and memory of the viewer server with many displays, side by side with two references
// measured in the same run: a minimal Node fan-out on the ws package (ws_fanout.mjs, after
// `npm ci` in bench/server) and the machine's floor, a C loop that write()s the same frame to
// each socket (c_fanout.c).
// Run from a Release build: build-rel/bench/server/bench_server
// Each server gets the same displays, a second process of this program holding N WebSocket
// connections on loopback, and the same changes: a state of some 2.5 KB, 50 changes 100 ms apart.
// Each change carries its send time in the speaker message; latency is measured on
// CLOCK_MONOTONIC, which every process shares. The machine's load average is printed: on a shared
// machine compare the columns of one run, not figures of different runs.
#include "bench/common/display_swarm.h"
#include "bench/common/event_wait.h"
#include "bench/common/line_process.h"
#include "bench/common/loopback_client.h"
#include "bench/common/process_figures.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "services/server/state_json.h"
#include "models/display/display_view.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace chronel;
using namespace chronel::bench;

namespace {

// Both processes rely on this value: main() hands it to the display swarm, and measure() waits for
// the ack of that number and demands as many ack lines.
constexpr int changes = 50;
constexpr int changeEveryMs = 100;
// runStatusLoad() runs for this long. The 30 s that runServer() allows for the result line must
// stay longer than this.
constexpr int statusSeconds = 3;
constexpr int statusConnections = 8;

// --- Client side -----------------------------------------------------------------------------
// Keep-alive clients asking /api/status one request after another for a few seconds.
int runStatusLoad(quint16 port) {
    LoopbackClient client;
    // HTTP/1.1 keeps a connection open unless told otherwise, so the same sockets carry request
    // after request without a Connection header.
    const std::string request = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    long long answered = 0;
    for (int i = 0; i < statusConnections; ++i) {
        client.connectTo(port);
    }
    const std::int64_t startedAt = monotonicNs();
    const std::int64_t endsAt = startedAt + std::int64_t(statusSeconds) * 1'000'000'000;
    // The opening request goes out in the first callback. Each later one is sent after the
    // previous answer has been taken whole, so the rate depends on the server's response time and
    // not on a fixed sending pace.
    client.run([&](int index) { client.send(index, request); },
               [&](int index) {
                   std::string &input = client.connection(index).input;
                   for (;;) {
                       const std::size_t headEnd = input.find("\r\n\r\n");
                       const std::size_t lengthAt = input.find("Content-Length: ");
                       // Without a complete head nothing can be measured yet, so the bytes stay in
                       // input for the next call. A match beyond the end of the head belongs to
                       // the body and does not count. The search is case-sensitive, so the server
                       // has to spell the header exactly like this.
                       if (headEnd == std::string::npos || lengthAt == std::string::npos ||
                           lengthAt > headEnd) {
                           return;
                       }
                       // 16 is the length of "Content-Length: ", so parsing starts at the first
                       // digit.
                       const std::size_t length = std::strtoull(input.c_str() + lengthAt + 16, nullptr, 10);
                       // The answer is whole once head, blank line and body are there: with
                       // headEnd at 100 and a length of 2000, that takes 2104 bytes. Just those
                       // bytes are erased below, so anything after them remains for the next turn
                       // of the loop.
                       if (input.size() < headEnd + 4 + length) {
                           return;
                       }
                       input.erase(0, headEnd + 4 + length);
                       ++answered;
                       // The answer that crosses the deadline has already been counted. That does
                       // not distort the rate, because the divisor below is the time really
                       // elapsed and not the nominal seconds.
                       if (monotonicNs() >= endsAt) {
                           client.stop();
                           return;
                       }
                       client.send(index, request);
                   }
               },
               [&](const std::string &) {
                   // A second check of the deadline, so that stopping does not depend on another
                   // answer coming in.
                   if (monotonicNs() >= endsAt) {
                       client.stop();
                   }
               },
               100);
    const double seconds = static_cast<double>(monotonicNs() - startedAt) / 1e9;
    // runServer() splits this line at the space after the rate, so the order must stay: rate
    // first, then the number of answers.
    say("rps " + std::to_string(static_cast<long long>(static_cast<double>(answered) / seconds)) + " " +
        std::to_string(answered));
    return 0;
}

// --- Server side -----------------------------------------------------------------------------

double ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// One server under measure.
class Subject {
public:
    virtual ~Subject() = default;
    [[nodiscard]] virtual quint16 port() const = 0;
    // Resident memory of the process that serves, in KiB. measure() takes it before and after the
    // displays connect and uses the difference.
    [[nodiscard]] virtual long residentKiB() = 0;
    // A running total in microseconds, meaningful as the difference of two readings.
    [[nodiscard]] virtual double cpuUs() = 0;
    // Numbers run from 1 to changes. The displays report them back in their ack lines.
    virtual void change(int number) = 0;
    // Called once the displays said they are ready.
    virtual void waitForDisplays(int) {}
};

// Our server runs inside this very process, so CPU and memory are those of the whole benchmark
// process. Both references are borrowed and must outlive this object.
class OurServer : public Subject {
public:
    OurServer(providers::RoomStateNotifier &engine, services::ChronelServer &server)
        : _engine(engine), _server(server) {}
    quint16 port() const override { return static_cast<quint16>(_server.port()); }
    long residentKiB() override {
        malloc_trim(0); // so that memory freed earlier does not hide this round's
        return bench::residentKiB();
    }
    double cpuUs() override { return processCpuSeconds() * 1000.0 * 1000.0; }
    void change(int number) override {
        // The text reads like bench#7#123456789#: the number of the change, then the send time in
        // nanoseconds, taken at the last moment before the engine gets the message.
        _engine.showMessage("bench#" + std::to_string(number) + "#" + std::to_string(monotonicNs()) + "#",
                            models::MessageColor::green);
    }
    void waitForDisplays(int count) override {
        // The swarm can report ready before the server has counted its last connection. The test
        // is for equality, so connections left from an earlier round must be gone as well. After
        // 10 s measuring goes on regardless.
        waitFor([&] { return _server.connectionCount() == static_cast<std::size_t>(count); }, 10'000);
    }

private:
    providers::RoomStateNotifier &_engine;
    services::ChronelServer &_server;
};

// A reference server in its own process, steered by lines on its stdin.
class ReferenceServer : public Subject {
public:
    ReferenceServer(const QString &program, const QStringList &arguments, quint16 port)
        : _process(program, arguments), _port(port) {
        // Blocks until the program prints its "port " line, for at most 10 s. An empty answer
        // leaves ready() false, and the caller then skips the measurement. The port passed here
        // must be the one given in the arguments, since it is not read from that line.
        _ready = !_process.next("port ", 10'000).empty();
    }
    [[nodiscard]] bool ready() const { return _ready; }
    quint16 port() const override { return _port; }
    long residentKiB() override { return bench::residentKiB(_process.pid()); }
    double cpuUs() override {
        // The reference reports its own CPU total on request, already in microseconds. No answer
        // counts as 0.
        _process.write("cpu\n");
        const std::string cpu = _process.next("cpu ");
        return cpu.empty() ? 0.0 : std::stod(cpu);
    }
    void change(int number) override { _process.write("change " + std::to_string(number) + "\n"); }

private:
    LineProcess _process;
    quint16 _port;
    bool _ready = false;
};

// Results of one round. The numbers mean something only when complete is true; otherwise they may
// still be zero, and cell() prints a dash for them.
struct Figures {
    bool complete = false;
    double cpuUsPerChangePerDisplay = 0;
    double kibPerDisplay = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double maxMs = 0;
    double readyMs = 0;
};

// Runs one round: memory before, connect the displays, memory after, then the timed changes
// between two CPU readings. Each early return leaves complete false, so a failed round shows up as
// dashes in the table and the other columns still print.
Figures measure(Subject &subject, int count) {
    Figures figures;
    waitFor([] { return false; }, 300); // let the previous round's sockets go
    // Must be read before the displays start, so that the difference to rssConnected holds just
    // what the connections cost.
    const long rssBefore = subject.residentKiB();
    LineProcess displays({QStringLiteral("--displays"), QString::number(count), QStringLiteral("--port"),
                          QString::number(subject.port())});
    const std::string ready = displays.next("ready ", 60'000);
    if (ready.empty()) {
        std::printf("  N=%d: the displays did not all connect\n", count);
        return figures;
    }
    // The ready line carries a duration in nanoseconds.
    figures.readyMs = ms(std::stoll(ready));
    subject.waitForDisplays(count);
    // The condition is never true, so this waits the full 300 ms and lets the work of connecting
    // settle before memory and CPU are read.
    waitFor([] { return false; }, 300);
    const long rssConnected = subject.residentKiB();

    const double cpuBefore = subject.cpuUs();
    QElapsedTimer clock;
    clock.start();
    for (int change = 1; change <= changes; ++change) {
        // Due times count from the start of the clock, not from the previous change: change 3 is
        // due at 200 ms even if change 2 went out late, so delays do not add up.
        const qint64 at = qint64(change - 1) * changeEveryMs;
        // The last argument is the time left until the change is due, for example 70 when at is
        // 200 and 130 ms have passed. It is held to at least 1, because the due time may already
        // be behind.
        waitFor([&] { return clock.elapsed() >= at; }, 10'000,
                static_cast<int>(std::max<qint64>(1, at - clock.elapsed())));
        subject.change(change);
    }
    // The space after the number ends it, so "ack 50 " cannot match a longer number such as 500.
    // The CPU is read after this wait, so that the work of delivering the last change is included.
    const bool allArrived = !displays.next("ack " + std::to_string(changes) + " ", 10'000).empty();
    const double cpu = subject.cpuUs() - cpuBefore;

    std::vector<std::int64_t> latencies;
    for (const std::string &ack : displays.all("ack ")) {
        // With the prefix gone an entry looks like "7 1234567"; the part after the space is the
        // latency in nanoseconds.
        latencies.push_back(std::stoll(ack.substr(ack.find(' ') + 1)));
    }
    // Percentiles over a partial set would look better than the truth, so a single missing ack
    // discards the round.
    if (!allArrived || latencies.size() != static_cast<std::size_t>(changes)) {
        std::printf("  N=%d: %zu of %d changes reached every display\n", count, latencies.size(), changes);
        return figures;
    }
    std::sort(latencies.begin(), latencies.end());
    // Nearest rank: adding 0.999999 before truncating rounds up. With 50 latencies the median is
    // rank 25 (index 24), while 0.99 gives 49.5, hence rank 50, so p99 equals the maximum at this
    // number of changes. The clamp keeps the rank between 1 and the size.
    const auto at = [&](double q) {
        const auto rank = static_cast<std::size_t>(q * static_cast<double>(latencies.size()) + 0.999999);
        return latencies[std::min(latencies.size(), std::max<std::size_t>(rank, 1)) - 1];
    };
    figures.complete = true;
    // For example, 50,000 us over 50 changes and 100 displays gives 10 us per change per display.
    figures.cpuUsPerChangePerDisplay = cpu / changes / count;
    figures.kibPerDisplay = static_cast<double>(rssConnected - rssBefore) / count;
    figures.medianMs = ms(at(0.5));
    figures.p99Ms = ms(at(0.99));
    figures.maxMs = ms(latencies.back());
    return figures;
}

// Messages the displays receive while nothing changes for two seconds.
long long quietMessages(quint16 port, int count) {
    LineProcess displays({QStringLiteral("--displays"), QString::number(count), QStringLiteral("--port"),
                          QString::number(port)});
    if (displays.next("ready ", 60'000).empty()) {
        // Tells "did not connect" apart from a real count of 0; runServer() prints it as it is.
        return -1;
    }
    displays.write("count\n");
    // The swarm answers with a running total, so what arrived on connecting is removed by the
    // subtraction below.
    const long long before = std::stoll(displays.next("count "));
    waitFor([] { return false; }, 2000);
    displays.write("count\n");
    return std::stoll(displays.next("count ")) - before;
}

// The format must take exactly one double. Text beyond 31 characters would be cut.
std::string cell(const Figures &figures, double value, const char *format) {
    if (!figures.complete) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printTable(int count, const std::vector<std::pair<std::string, Figures>> &columns) {
    // Points into columns, so it is valid for this call only. It stays null when the C loop has no
    // complete round, and the multiples then print as dashes. The name compared here must match
    // the one runServer() gives that column.
    const Figures *floor = nullptr;
    for (const auto &[name, figures] : columns) {
        if (name == "C write loop" && figures.complete) {
            floor = &figures;
        }
    }
    const auto row = [&](const char *label, const std::function<std::string(const Figures &)> &value) {
        std::printf("  %-44s", label);
        for (const auto &column : columns) {
            std::printf("%16s", value(column.second).c_str());
        }
        std::printf("\n");
    };
    std::printf("\nN=%d displays%*s", count, 35, "");
    for (const auto &column : columns) {
        std::printf("%16s", column.first.c_str());
    }
    std::printf("\n");
    row("server CPU per change per display (us)",
        [](const Figures &f) { return cell(f, f.cpuUsPerChangePerDisplay, "%.2f"); });
    // The C loop's own column comes out as 1.00x, which makes it the unit for the others.
    row("  as a multiple of the C loop", [&](const Figures &f) {
        return floor != nullptr
                   ? cell(f, f.cpuUsPerChangePerDisplay / floor->cpuUsPerChangePerDisplay, "%.2fx")
                   : std::string("-");
    });
    row("memory per connected display (KiB)",
        [](const Figures &f) { return cell(f, f.kibPerDisplay, "%.1f"); });
    row("change to the last display, median (ms)",
        [](const Figures &f) { return cell(f, f.medianMs, "%.1f"); });
    row("change to the last display, p99 (ms)", [](const Figures &f) { return cell(f, f.p99Ms, "%.1f"); });
    row("change to the last display, max (ms)", [](const Figures &f) { return cell(f, f.maxMs, "%.1f"); });
    row("all connected, first state received (ms)",
        [](const Figures &f) { return cell(f, f.readyMs, "%.0f"); });
    std::fflush(stdout);
}

// Builds a running order of count similar timers. Callers take front().id from the result, so they
// must ask for at least one.
std::vector<models::Chronel> showOf(int count, std::int64_t durationMs, const std::string &notes) {
    std::vector<models::Chronel> show;
    for (int i = 0; i < count; ++i) {
        show.push_back(models::Chronel::create({.title = "Session " + std::to_string(i + 1),
                                                .speaker = "Intervenant " + std::to_string(i + 1),
                                                .durationMs = durationMs,
                                                .notes = notes}));
    }
    return show;
}

// Bytes a display receives: the whole state at every change (other clients), against the lean
// form of the display page (what changed, the timecode as anchors). Computed from the very
// encoders the server sends with.
void printMessageSizes() {
    std::printf("\nbytes sent to one display per change     whole state    lean change\n");
    for (const int count : {3, 50, 200}) {
        // Fixed times instead of the clock keep the time values in the messages the same from run
        // to run.
        models::RoomState state = models::RoomState::initial(1'000'000);
        const std::vector<models::Chronel> show = showOf(count, 20 * 60'000, "Micro HF 2, retour plateau");
        state = state.copyWith({.currentId = show.front().id, .timers = models::makeTimerList(show)});
        // What the display page is taken to hold at the start. This one object is passed to every
        // later comparison, the timecode frames included.
        models::Json held = models::displayView(state);
        const auto sizes = [&](const models::RoomState &next) {
            const std::size_t whole = services::encodeStateMessage(services::encodeViewerState(next)).size();
            const std::size_t lean =
                services::encodeChangesMessage(models::takeDisplayChanges(held, models::displayView(next)), 1)
                    .size();
            return std::pair(whole, lean);
        };
        // Each entry is copied from state as it is here, before the loop assigns it, so no entry
        // contains another's change. In "+1 min" the timer has run 5 s of its 20 minutes:
        // 1,195,000 ms are left, and the added minute makes 1,255,000. The name hides the constant
        // changes within this block.
        const std::vector<std::pair<const char *, models::RoomState>> changes = {
            {"start", state.copyWith({.transport = models::TransportState{.running = true,
                                                                          .startedAt = 1'000'000,
                                                                          .remainingMs = 20 * 60'000}})},
            {"+1 min",
             state.copyWith({.transport = models::TransportState{.running = true,
                                                                 .startedAt = 1'005'000,
                                                                 .remainingMs = 20 * 60'000 + 55'000},
                             .utcNow = 1'005'000})},
            {"message",
             state.copyWith({.message = models::SpeakerMessage{.text = "Plus que 5 minutes",
                                                               .color = models::MessageColor::orange,
                                                               .visible = true}})},
            {"blackout", state.copyWith({.blackout = true})},
        };
        for (const auto &[name, next] : changes) {
            const auto [whole, lean] = sizes(next);
            std::printf("  %3d timers, %-8s                        %10zu     %10zu\n", count, name, whole,
                        lean);
            // After the loop state is the last entry, the blackout, and the timecode frames below
            // are built on it.
            state = next;
        }
        // Ten seconds of timecode at 30 frames a second while the timer runs.
        std::size_t wholeBytes = 0;
        std::size_t leanBytes = 0;
        for (int frame = 0; frame < 300; ++frame) {
            char label[32];
            // Frame 95 becomes 01:00:03:05: 95 / 30 gives second 3 and the remainder is frame 5.
            std::snprintf(label, sizeof label, "01:00:%02d:%02d", (frame / 30) % 60, frame % 30);
            // Multiplying before dividing keeps the milliseconds: frame 95 lies 3166 ms after the
            // start, at 1,013,166.
            const std::int64_t now = 1'010'000 + frame * 1000 / 30;
            // startedAt moves with each frame and remainingMs shrinks by the same amount, so their
            // sum, the moment the timer ends, stays at 2,260,000. Frame 95 has 1,246,834 ms left.
            const models::RoomState next = state.copyWith(
                {.timecode =
                     models::TimeCodeSignal{.tc = label, .fps = models::FrameRate::fps30, .timestamp = now},
                 .transport = models::TransportState{.running = true,
                                                     .startedAt = now,
                                                     .remainingMs = 20 * 60'000 + 55'000 - (now - 1'005'000)},
                 .utcNow = now});
            const models::Json changes = models::takeDisplayChanges(held, models::displayView(next));
            wholeBytes += services::encodeStateMessage(services::encodeViewerState(next)).size();
            // A frame that changes nothing for the display page costs no message, so it adds no
            // bytes.
            leanBytes += changes.empty() ? 0 : services::encodeChangesMessage(changes, 1).size();
        }
        // The totals cover 300 frames, which is ten seconds, hence the division by 10.
        std::printf("  %3d timers, timecode at 30 frames/s, bytes per second:  %8zu     %10zu\n", count,
                    wholeBytes / 10, leanBytes / 10);
    }
}

// Bytes of the first message a display page receives when it connects (and of every resync), as
// the server sends it, at three lengths of the running order.
void printFirstLeanMessageSizes(providers::RoomStateNotifier &engine, quint16 port) {
    std::printf("\nfirst message to a display page (/ws?view=lean), bytes:");
    for (const int count : {10, 1000, 10'000}) {
        const std::vector<models::Chronel> show =
            showOf(count, 10 * 60'000, "Micro HF 2, slides sur clé USB");
        (void)engine.replaceAllTimers(show);
        // The first timer is selected anew each time, because the replaced list has its own
        // timers.
        engine.selectTimer(show.front().id);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        // A fresh copy of the swarm's upgrade request, with just its path changed to ask for the
        // lean view. It must contain "/ws", or replace() throws.
        std::string request(displayUpgradeRequest);
        request.replace(request.find("/ws"), 3, "/ws?view=lean");
        // connectToHost() returns before the connection is up; the socket holds these bytes until
        // it is.
        socket.write(request.data(), static_cast<qint64>(request.size()));
        std::string input;
        bool upgraded = false;
        std::size_t bytes = 0;
        waitFor([&] {
            // input and upgraded live outside the lambda because an answer can arrive in several
            // pieces. Each turn appends what came and tries again.
            input += socket.readAll().toStdString();
            takeDisplayMessages(input, upgraded, [&](std::string_view text) {
                // Keeps the size of the first message and ignores later ones. If none arrives
                // before the wait ends, 0 is printed.
                if (bytes == 0) {
                    bytes = text.size();
                }
            });
            return bytes > 0;
        });
        std::printf("  %d timers: %zu", count, bytes);
    }
    std::printf("\n");
}

int runServer() {
    QTemporaryDir home;
    // Set before the container is built, so that whatever looks up the XDG directories lands in
    // the temporary one. home is declared before the container and is therefore destroyed, and its
    // directory removed, after it.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    setLogWriter([](std::string_view) {});

    // The container is given a reference to the clock; being static, the clock outlives it.
    static const models::SystemClock clock;
    providers::Container container(clock);
    providers::RoomStateNotifier &engine = container.roomStateProvider();
    const std::vector<models::Chronel> show =
        showOf(10, 20 * 60'000, "Micro HF 2, retour plateau, slides sur clé USB");
    (void)engine.replaceAllTimers(show);
    engine.selectTimer(show.front().id);
    engine.start();

    // The references use 28101 and 28102, so the three ports must differ and be free.
    services::ChronelServer &server = container.serverProvider().createServer(28000);
    if (const auto started = server.start(); !started.ok()) {
        std::printf("server did not start: %s\n", qPrintable(*started.error));
        return 1;
    }

    // The references send this very state, the mark standing in the message text.
    engine.showMessage("@MARK@", models::MessageColor::green);
    // Produced by the encoder of the whole state that printMessageSizes() also measures, so the
    // references send a frame of nearly the same size as ours.
    const std::string message =
        services::encodeStateMessage(services::encodeViewerState(engine.getSynchronizedState()));
    QTemporaryDir work;
    const QString templateFile = work.filePath(QStringLiteral("state.json"));
    {
        // The inner block closes the file at its end, which writes the buffered text out before a
        // reference is started on it.
        QFile file(templateFile);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(message));
    }

    std::printf("Viewer server and two references on loopback, a state of about %zu bytes, %d changes %d ms "
                "apart; event dispatcher %s; load average %s\n",
                message.size(), changes, changeEveryMs,
                QAbstractEventDispatcher::instance()->metaObject()->className(), loadAverage().c_str());
    const QString wsFanout = QStringLiteral(CHRONEL_BENCH_SOURCE_DIR "/ws_fanout.mjs");
    // Without the package the Node column is left out and the rest of the run goes on.
    const bool nodeReady = QFileInfo::exists(QStringLiteral(CHRONEL_BENCH_SOURCE_DIR "/node_modules/ws"));
    if (!nodeReady) {
        std::printf("(the Node reference needs `npm ci` in bench/server)\n");
    }

    printMessageSizes();

    OurServer ours(engine, server);
    for (const int count : {100, 1000}) {
        std::vector<std::pair<std::string, Figures>> columns;
        columns.emplace_back("ours", measure(ours, count));
        if (nodeReady) {
            // The port appears twice on purpose: as text for the program and as a number for
            // measure(). The object lives in this block, so it is destroyed before the C reference
            // is created.
            ReferenceServer node(QStringLiteral("node"), {wsFanout, templateFile, QStringLiteral("28101")},
                                 28101);
            columns.emplace_back("Node ws", node.ready() ? measure(node, count) : Figures{});
        }
        ReferenceServer floor(QStringLiteral(CHRONEL_C_FANOUT), {templateFile, QStringLiteral("28102")},
                              28102);
        // printTable() looks for exactly this name to find its unit. A reference that did not
        // start gets empty figures, shown as dashes.
        columns.emplace_back("C write loop", floor.ready() ? measure(floor, count) : Figures{});
        printTable(count, columns);
    }
    std::printf("\nours: messages received by 1000 displays while nothing changed for 2 s: %lld\n",
                quietMessages(static_cast<quint16>(server.port()), 1000));

    // Runs after the tables because it replaces the running order, ending at 10,000 timers; the
    // line below sets it to 100 for the status test.
    printFirstLeanMessageSizes(engine, static_cast<quint16>(server.port()));

    (void)engine.replaceAllTimers(showOf(100, 10 * 60'000, "Micro HF 2, slides sur clé USB"));
    // Size of the state as compact JSON, computed here and not read from an HTTP answer.
    const qint64 statusBytes =
        static_cast<qint64>(models::dumpCompact(engine.getSynchronizedState().toJson()).size());
    // In milliseconds. The load runs in its own process, so its CPU time does not enter the
    // difference.
    const double cpuBefore = processCpuSeconds() * 1000.0;
    LineProcess load(
        {QStringLiteral("--status-load"), QStringLiteral("--port"), QString::number(server.port())});
    const std::string result = load.next("rps ", 30'000);
    const double cpu = processCpuSeconds() * 1000.0 - cpuBefore;
    // From "12000 36000" the rate is 12000 and answered is 36000; with 1800 ms of CPU that makes
    // 50 us per request. An empty result gives answered 0, and the check below then avoids a
    // division by zero.
    const std::size_t space = result.find(' ');
    const long long answered = space == std::string::npos ? 0 : std::stoll(result.substr(space + 1));
    std::printf(
        "/api/status with 100 timers (%lld bytes), %d keep-alive connections for %d s: %s requests per "
        "second; server CPU %.1f us per request\n",
        static_cast<long long>(statusBytes), statusConnections, statusSeconds,
        result.substr(0, space).c_str(), answered > 0 ? cpu * 1000.0 / static_cast<double>(answered) : 0.0);
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    // Comes first because a round needs up to 1000 sockets at once. The display process passes
    // through here too, since it is this same program.
    raiseFileLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    const QStringList arguments = QCoreApplication::arguments();
    // Reads the argument after a name. For a missing name indexOf() gives -1, so the program's own
    // path is read and becomes 0; a name with nothing after it gives 0 as well.
    const auto value = [&](const QString &name) {
        return arguments.value(arguments.indexOf(name) + 1).toInt();
    };
    // The two switches below are the child roles that measure(), quietMessages() and runServer()
    // start. Without them the program is the benchmark itself.
    if (arguments.contains(QStringLiteral("--displays"))) {
        return bench::runDisplaySwarm(value(QStringLiteral("--displays")),
                                      static_cast<quint16>(value(QStringLiteral("--port"))), changes);
    }
    if (arguments.contains(QStringLiteral("--status-load"))) {
        return runStatusLoad(static_cast<quint16>(value(QStringLiteral("--port"))));
    }
    return runServer();
}
