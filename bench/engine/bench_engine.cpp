// Speed of the show files and of one engine operation with its JSON form for the displays.
// Run from a Release build: build-rel/bench/engine/bench_engine
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/storage/storage_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace chronel;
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

    providers::Container container(clock);
    providers::RoomStateNotifier &engine = container.roomStateProvider();
    (void)engine.replaceAllTimers(makeTimers(100));
    std::size_t bytes = 0;
    constexpr int operations = 20'000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < operations; ++i) {
        if (i % 2 == 0) {
            engine.start();
        } else {
            engine.pause();
        }
        bytes = dumpCompact(engine.getSynchronizedState().toJson()).size();
    }
    const double perOperationUs = static_cast<double>(timer.nsecsElapsed()) / 1e3 / operations;
    std::printf("engine with 100 timers: start/pause + synchronized state + JSON form (%zu bytes)\n", bytes);
    std::printf("  %.1f us per operation (mean of %d)\n", perOperationUs, operations);
    return 0;
}
