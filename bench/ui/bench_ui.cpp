// Speed and memory of the operator window, under a real (virtual) X display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/ui/bench_ui [idle seconds]
// 1. launch to first frame and resident memory of the real program (build-rel/main/chronel);
// 2. CPU while one timer runs and nothing else happens;
// 3. frame times while the running order of 500 timers scrolls;
// 4. CPU while a 30 frames/s Art-Net timecode feed arrives on 127.0.0.1 with 500 timers listed,
//    and how many list changes it caused (none expected).
#include "bench/common/event_wait.h"
#include "bench/common/percentile.h"
#include "bench/common/process_figures.h"
#include "bench/common/sample_timers.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/timecode/timecode_ingestor.h"
#include "ui/controller/running_order_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Measures the program from two sides: first as a separate process watched through its output,
// then as a window and a container of providers living in this process. The in-process sections
// run in turn on the same container and the same window, so each one starts by replacing the
// timers with its own list, then spins the event loop for a while so that the cost of that change
// stays out of its figures. CPU use is the difference between two readings of the process's CPU
// time, divided by the wall time between them. Results go to standard output as plain lines.
Q_IMPORT_QML_PLUGIN(Chronel_UiPlugin)

using namespace chronel;
using namespace chronel::bench;

namespace {

// The real program, started afresh five times on an empty home: median time to its first frame.
void benchLaunch(const QString &program) {
    if (!QFile::exists(program)) {
        std::printf("Launch: %s not built, not measured\n", qPrintable(program));
        return;
    }
    std::vector<double> launches;
    long rss = -1;
    for (int run = 0; run < 5; ++run) {
        QTemporaryDir home;
        QProcess chronel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        // These two variables take precedence over HOME in programs that follow the XDG
        // directories, so if they were inherited the child could find the user's own files instead
        // of the empty home.
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        chronel.setProcessEnvironment(environment);
        // readAll below reads standard output only, so without merging, a first-frame line written
        // to standard error would go unseen.
        chronel.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        chronel.start(program, {});
        double firstFrameMs = -1;
        QByteArray output;
        while (sinceLaunch.elapsed() < 20'000 && firstFrameMs < 0) {
            // The wait returns as soon as output arrives, so 50 ms is a ceiling on each turn and
            // not the resolution of the measurement. Output is accumulated because the awaited
            // text may be split between two reads.
            chronel.waitForReadyRead(50);
            output += chronel.readAll();
            // This must match the program's own log text byte for byte: if that wording changes,
            // the run goes on to the 20 s limit and is reported as having no first frame.
            if (output.contains("première image affichée")) {
                firstFrameMs = double(sinceLaunch.nsecsElapsed()) / 1e6;
            }
        }
        // One run without a frame abandons the whole launch section: the child's output is printed
        // to show why, and the times of earlier runs are dropped.
        if (firstFrameMs < 0) {
            std::printf("Launch: no first frame within 20 s\n%s\n", output.constData());
            chronel.kill();
            chronel.waitForFinished();
            return;
        }
        launches.push_back(firstFrameMs);
        // Memory is read in the first run only. The launch time is already stored by then, so the
        // two extra seconds do not count in it.
        if (run == 0) {
            spin(2000);
            rss = residentKiB(chronel.processId());
        }
        chronel.kill();
        chronel.waitForFinished();
    }
    std::printf("Launch to first frame (real program, 5 runs): median %.0f ms, best %.0f ms, worst %.0f ms\n",
                percentile(launches, 0.5), percentile(launches, 0.0), percentile(launches, 0.99));
    std::printf("Resident memory 2 s after the first frame: %.1f MB\n", double(rss) / 1024.0);
}

// The engine owns the root objects it loads, so `window` is a borrowed pointer that is valid only
// while this struct lives.
struct Window {
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    bool load() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Chronel/Ui/Main.qml")));
        // A failed load leaves no root objects, and a root that is not a window makes the cast
        // give null; both end in false.
        window = engine.rootObjects().isEmpty() ? nullptr
                                                : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window == nullptr) {
            return false;
        }
        window->resize(1400, 900);
        window->show();
        // Waits for a frame to be shown so that the cost of the first drawing falls before the
        // measurements. The wait lasts 5 s at most and its result does not change what is
        // returned.
        QSignalSpy frame(window, &QQuickWindow::frameSwapped);
        frame.wait(5000);
        return true;
    }
};

// CPU and frames drawn over `seconds` of nothing but the event loop.
void measureQuiet(QQuickWindow &window, int seconds, const char *what) {
    int frames = 0;
    const auto counter =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds * 1000);
    const double cpu = processCpuSeconds() - cpuBefore;
    // The measured time is the divisor, not the requested one, since the loop may overrun. For
    // example, 1.5 s of CPU over 60.0 s gives 2.50 %, and 1800 frames over the same time give 30.0
    // frames/s.
    const double elapsed = double(wall.elapsed()) / 1000.0;
    // The lambda holds a reference to the local `frames` while the window outlives this function,
    // so the connection has to be cut before returning.
    QObject::disconnect(counter);
    std::printf("%s, %d s: CPU %.2f %% of one core, %.1f frames/s drawn\n", what, seconds,
                100.0 * cpu / elapsed, double(frames) / elapsed);
}

// Takes two quiet measurements of the same five timers, stopped and then running, so that their
// difference is the cost of a running timer. With the default of 60 s this lasts about 122 s,
// settling included.
void benchIdle(providers::Container &container, QQuickWindow &window, int seconds) {
    auto &engine = container.roomStateProvider();
    (void)engine.replaceAllTimers(sampleTimers(5));
    spin(1000);
    measureQuiet(window, seconds, "No timer running, nothing else");
    engine.start();
    spin(1000);
    measureQuiet(window, seconds, "One timer running, nothing else");
    // The container is shared with the later sections, so the timer is paused rather than left
    // running into their figures.
    engine.pause();
}

void benchScroll(providers::Container &container, QQuickWindow &window) {
    (void)container.roomStateProvider().replaceAllTimers(sampleTimers(500));
    // Found by its QML object name; renaming it there makes this section print a notice and
    // measure nothing.
    auto *list = window.findChild<QQuickItem *>(QStringLiteral("timerList"));
    if (list == nullptr) {
        std::printf("Scroll: no timer list found\n");
        return;
    }
    spin(500);
    std::vector<double> intervals;
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    const double step = 40.0;
    // frameSwapped comes from the render thread: the context object brings each call to this one.
    const auto scroller = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        intervals.push_back(double(sinceFrame.nsecsElapsed()) / 1e6);
        sinceFrame.restart();
        const double contentHeight = list->property("contentHeight").toDouble();
        double y = list->property("contentY").toDouble() + step;
        // Past the last full view the list jumps back to the top. With a content height of 30000
        // and a list 800 high, 29200 is still accepted and 29240 becomes 0.
        if (y > contentHeight - list->height()) {
            y = 0;
        }
        list->setProperty("contentY", y);
    });
    // The first move has to come from here, because a still list may draw no frame and the handler
    // would then never be called.
    list->setProperty("contentY", 1.0);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(5000);
    const double cpu = processCpuSeconds() - cpuBefore;
    QObject::disconnect(scroller);
    if (!intervals.empty()) {
        // The first value runs from the start of the stopwatch, before scrolling began, and is not
        // a gap between two frames.
        intervals.erase(intervals.begin());
    }
    std::printf(
        "Scrolling 500 timers (%.0f px a frame, %zu frames in 5 s): frame interval median %.1f ms, p95 %.1f "
        "ms, worst %.1f ms; CPU %.0f %% of one core\n",
        step, intervals.size(), percentile(intervals, 0.5), percentile(intervals, 0.95),
        percentile(intervals, 1.0), 100.0 * cpu / (double(wall.elapsed()) / 1000.0));
}

// Builds the 19-byte Art-Net timecode datagram for a frame number counted from 01:00:00:00. Frame
// 599 gives 29 frames, 19 seconds, 0 minutes, so 01:00:19:29; frame 1800 gives 01:01:00:00.
QByteArray artNetTimecode(int frame) {
    // The explicit length keeps the terminating zero, which is part of the identifier.
    QByteArray bytes("Art-Net\0", 8);
    // The operation code 0x9700 travels low byte first, while the protocol version 14 after it
    // travels high byte first.
    bytes.append(char(0x00))
        .append(char(0x97))
        .append(char(0))
        .append(char(14))
        .append(char(0))
        .append(char(0));
    // The order on the wire is frames, seconds, minutes, hours, the reverse of how a timecode is
    // written.
    bytes.append(char(frame % 30))
        .append(char(frame / 30 % 60))
        .append(char(frame / 1800 % 60))
        .append(char(1));
    bytes.append(char(3)); // 30 frames/s
    return bytes;
}

void benchTimecode(providers::Container &container, QQuickWindow &window, ui::RunningOrderModel *model) {
    (void)container.roomStateProvider().replaceAllTimers(sampleTimers(500));
    services::TimeCodeIngestor &ingestor = container.timeCodeIngestorProvider();
    ingestor.configureProtocols(true, QStringLiteral("any"), false, false);
    ingestor.startListening();
    // Without a socket no datagram could arrive, and the figures would describe an idle window.
    if (ingestor.boundSocketCount() == 0) {
        std::printf("Timecode: UDP port 6454 is taken on this machine, not measured\n");
        return;
    }
    spin(500);
    // The spies are created after the settling time, so the changes caused by loading the 500
    // timers are not counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);
    int frames = 0;
    const auto counter =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    QUdpSocket sender;
    int sent = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    // 33 ms is about 30.3 datagrams a second, so roughly 606 in 20 s.
    feed.setInterval(33);
    QObject::connect(&feed, &QTimer::timeout,
                     [&] { sender.writeDatagram(artNetTimecode(sent++), QHostAddress::LocalHost, 6454); });
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    feed.start();
    spin(20'000);
    feed.stop();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    QObject::disconnect(counter);
    // Guards the meaning of the result: a count of zero list changes says nothing if the timecode
    // never reached the state.
    const bool arrived = container.roomStateProvider().state()->timecode.has_value();
    std::printf(
        "Art-Net timecode at 30/s for %.0f s, 500 timers listed: %d datagrams, timecode %s; CPU %.1f %% of "
        "one core (sender included), %.1f frames/s drawn; list resets %lld, row changes %lld, rows "
        "inserted %lld\n",
        elapsed, sent, arrived ? "in the state" : "NOT in the state", 100.0 * cpu / elapsed,
        double(frames) / elapsed, static_cast<long long>(resets.count()),
        static_cast<long long>(changes.count()), static_cast<long long>(inserts.count()));
    ingestor.stopListening();
}

} // namespace

int main(int argc, char *argv[]) {
    // With no argument the quiet measurements last 60 s each; a text that is not a number reads as
    // 0 and is raised to 1, as are negative values.
    const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    // The style has to be chosen before any QML that imports the controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    std::printf("Operator window benchmark, platform %s, load average at start: ",
                qPrintable(app.platformName()));
    std::printf("%s\n", loadAverage().c_str());

    // Relative to the benchmark's own directory, so build-rel/bench/ui leads to
    // build-rel/main/chronel whatever the working directory is.
    benchLaunch(QCoreApplication::applicationDirPath() + QStringLiteral("/../../main/chronel"));

    // The rest runs in this process, on a home of its own, with the log silenced.
    QTemporaryDir home;
    // Set before the container is built, so that paths worked out from these variables lead to the
    // temporary directory. `home` is declared before the container and is therefore removed after
    // it.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    chronel::setLogWriter([](std::string_view) {});
    static const models::SystemClock clock;
    providers::Container container(clock);
    // Registered before the window loads, and cleared only after the inner block has destroyed the
    // window.
    providers::Container::setInstance(&container);
    {
        Window window;
        if (!window.load()) {
            std::printf("The window did not load\n");
            return 1;
        }
        auto *page = window.window->findChild<QObject *>(QStringLiteral("controllerPage"));
        auto *model = page != nullptr ? page->property("viewModel")
                                            .value<QObject *>()
                                            ->property("runningOrder")
                                            .value<ui::RunningOrderModel *>()
                                      : nullptr;
        benchIdle(container, *window.window, idleSeconds);
        benchScroll(container, *window.window);
        // If the page is not found there is no model to watch, and the timecode section is left
        // out without a message.
        if (model != nullptr) {
            benchTimecode(container, *window.window, model);
        }
    }
    providers::Container::setInstance(nullptr);
    return 0;
}
