// Speed of the show files, and of one timecode update with its encoding for the displays at
// 10, 1,000 and 10,000 timers (it should not grow with the running order); then how late automatic
// advance starts the next timer, over 100 real transitions, and how late a fixed start starts its
// timer on the clock, over 40 starts, both with 100 displays following.
// Run from a Release build: build-rel/bench/engine/bench_engine
#include "bench/common/event_wait.h"
#include "bench/common/line_process.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "services/server/local_time.h"
#include "models/schedule/schedule_projection.h"
#include "services/server/state_json.h"
#include "services/storage/storage_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace chronel;
using namespace chronel::bench;
using namespace chronel::models;

namespace {

std::vector<Chronel> makeTimers(int count) {
    std::vector<Chronel> timers;
    timers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        timers.push_back(Chronel::create({.title = "Session " + std::to_string(i) + " : présentation",
                                          .speaker = "Intervenant·e " + std::to_string(i),
                                          .durationMs = 60'000 * (1 + i % 45),
                                          .notes = "Micro HF 2, slides sur clé USB"}));
    }
    return timers;
}

// Median of the runs, in milliseconds.
template <typename Work> double medianMs(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The p50/p99/max line of a set of lateness figures.
void printLateness(std::vector<std::int64_t> lateness) {
    if (lateness.empty()) {
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    const auto at = [&](double share) {
        const auto index =
            static_cast<std::size_t>(std::ceil(share * static_cast<double>(lateness.size()))) - 1;
        return static_cast<long long>(lateness[std::min(index, lateness.size() - 1)]);
    };
    std::printf("  median %lld ms, p99 %lld ms, max %lld ms (min %lld ms)\n", at(0.5), at(0.99),
                static_cast<long long>(lateness.back()), static_cast<long long>(lateness.front()));
}

// A show as it runs on the wall clock: the engine, its server, and 100 displays following over
// loopback (bench_server's display mode, in a process of its own).
struct FollowedShow {
    providers::Container container;
    std::unique_ptr<LineProcess> displays;
    bool connected = false;

    explicit FollowedShow(const Clock &clock) : container(clock) {
        constexpr int displayCount = 100;
        services::ChronelServer *server = nullptr;
        for (int port = 20400; port < 20500 && server == nullptr; ++port) {
            services::ChronelServer &candidate = container.serverProvider().createServer(port);
            if (candidate.start().ok()) {
                server = &candidate;
            }
        }
        if (server == nullptr) {
            return;
        }
        displays = std::make_unique<LineProcess>(
            QStringLiteral(CHRONEL_BENCH_DISPLAYS),
            QStringList{QStringLiteral("--displays"), QString::number(displayCount), QStringLiteral("--port"),
                        QString::number(server->port())});
        connected = !displays->next("ready ").empty();
    }
    providers::RoomStateNotifier &engine() { return container.roomStateProvider(); }
};

// Automatic advance: 101 short timers in a row, the one-second tick running as the backstop. The
// lateness of a transition is the next timer's start instant less the end instant of the one
// before, both as the engine stamps them (what a remote reader of /api/v1/state sees).
void measureAdvanceLateness(const Clock &clock) {
    constexpr int transitions = 100;
    FollowedShow show(clock);
    providers::RoomStateNotifier &engine = show.engine();
    std::vector<Chronel> order;
    for (int i = 0; i <= transitions; ++i) {
        // Lengths that fall anywhere against the one-second tick.
        order.push_back(Chronel::create(
            {.title = "Enchaînement " + std::to_string(i), .durationMs = 120 + (i * 37) % 110}));
    }
    (void)engine.replaceAllTimers(std::move(order));
    engine.setAutoAdvance(true);
    std::vector<std::int64_t> lateness;
    std::string previousId;
    std::int64_t previousEnd = 0;
    QObject::connect(&engine, &providers::RoomStateNotifier::stateChanged, [&](const RoomStatePtr &state) {
        if (!state->transport.running || !state->transport.startedAt || !state->currentId ||
            *state->currentId == previousId) {
            return;
        }
        if (!previousId.empty()) {
            lateness.push_back(*state->transport.startedAt - previousEnd);
        }
        previousId = *state->currentId;
        previousEnd = *state->transport.startedAt + state->transport.remainingMs;
    });
    engine.start();
    // Each transition is an event of the loop; no need to wake it more often than that.
    waitFor([&] { return lateness.size() >= static_cast<std::size_t>(transitions); }, 120'000, 1000);

    std::printf("automatic advance: lateness of the next start over %zu transitions, %s\n", lateness.size(),
                show.connected ? "100 displays connected" : "the displays did NOT all connect");
    printLateness(std::move(lateness));
}

// Starts on the clock: 40 timers with fixed starts 1.5 s apart (times of day to the millisecond),
// each rolling from the one before, which starts the next at its end. The lateness of a start is
// the instant the engine stamps less the instant its time of day falls on.
void measureClockStartLateness(const Clock &clock) {
    constexpr int starts = 40;
    FollowedShow show(clock);
    providers::RoomStateNotifier &engine = show.engine();
    const std::int64_t first = clock.nowMs() + 2'000;
    std::vector<Chronel> order;
    std::vector<std::int64_t> instants;
    for (int i = 0; i < starts; ++i) {
        // Off the whole second, anywhere against the tick.
        const std::int64_t at = first + i * 1'500 + (i * 37) % 100;
        const std::int64_t offset = services::localUtcOffsetMs(at);
        instants.push_back(at);
        order.push_back(Chronel::create({.title = "Début fixe " + std::to_string(i),
                                         .durationMs = 60'000,
                                         .endAction = EndAction::startNext,
                                         .fixedStartMs = ((at + offset) % dayMs + dayMs) % dayMs}));
    }
    (void)engine.replaceAllTimers(order);
    std::vector<std::int64_t> lateness;
    QObject::connect(&engine, &providers::RoomStateNotifier::stateChanged, [&](const RoomStatePtr &state) {
        if (!state->transport.running || !state->transport.startedAt || !state->currentId) {
            return;
        }
        const int index = state->indexOf(*state->currentId);
        if (index >= 0 && static_cast<std::size_t>(index) == lateness.size()) {
            lateness.push_back(*state->transport.startedAt - instants[static_cast<std::size_t>(index)]);
        }
    });
    engine.setOnTheClock(true);
    waitFor([&] { return lateness.size() >= static_cast<std::size_t>(starts); }, 120'000, 1000);

    std::printf("starts on the clock: lateness of %zu fixed starts, %s\n", lateness.size(),
                show.connected ? "100 displays connected" : "the displays did NOT all connect");
    printLateness(std::move(lateness));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    SystemClock clock;
    setLogWriter([](std::string_view) {});

    services::StorageService storage(clock, [&dir] { return dir.path(); });
    const std::vector<Chronel> timers = makeTimers(10'000);
    const double saveMs = medianMs(11, [&] { (void)storage.saveTimers(timers); });
    std::size_t loaded = 0;
    const double loadMs = medianMs(11, [&] { loaded = storage.loadTimers().size(); });
    std::printf("running order of %zu timers (%lld bytes on disk)\n", loaded,
                static_cast<long long>(QFile(storage.timersPath()).size()));
    std::printf("  save: %.2f ms (median of 11)\n", saveMs);
    std::printf("  load: %.2f ms (median of 11)\n", loadMs);

    // What a 30 frames/s timecode feed costs per frame: the engine stores the signal, the server
    // holder takes the synchronized state and encodes its viewer form. Joining that form into the
    // one text of the message is shown apart: it copies the running order's bytes.
    std::printf("timecode update + viewer encoding (mean of %d updates)\n", 20'000);
    for (const int count : {10, 1'000, 10'000}) {
        providers::Container container(clock);
        providers::RoomStateNotifier &engine = container.roomStateProvider();
        (void)engine.replaceAllTimers(makeTimers(count));
        constexpr int updates = 20'000;
        std::size_t bytes = 0;
        TimeCodeSignal signal{
            .type = TimeCodeType::artnet, .fps = FrameRate::fps30, .source = "6454 from 127.0.0.1"};
        // The running order is encoded once, at its first push; what follows is the cost per frame.
        (void)services::encodeViewerStateParts(engine.getSynchronizedState());
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < updates; ++i) {
            signal.tc = "00:00:" + std::to_string(10 + i / 30 % 50) + ":" + std::to_string(10 + i % 30);
            signal.timestamp = clock.nowMs();
            engine.updateTimecode(signal);
            bytes += services::encodeViewerStateParts(engine.getSynchronizedState()).size();
        }
        const double updateUs = static_cast<double>(timer.nsecsElapsed()) / 1e3 / updates;
        const services::EncodedState parts = services::encodeViewerStateParts(engine.getSynchronizedState());
        std::size_t messageBytes = 0;
        const double joinUs =
            medianMs(101, [&] { messageBytes = services::encodeStateMessage(parts).size(); }) * 1e3;
        std::printf("  %6d timers: %7.2f us per update; joining the %zu-byte message: %9.2f us\n", count,
                    updateUs, messageBytes, joinUs);
        (void)bytes;
    }

    measureAdvanceLateness(clock);
    measureClockStartLateness(clock);
    return 0;
}
