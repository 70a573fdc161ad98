// Time of a timer-list import through the operator window, beside the bare read of the same file:
//   QT_QPA_PLATFORM=offscreen build-rel/bench/ui/bench_import [rounds]
// For 1,000, 8,000 and 10,000 timers (the import bound), as CSV and as JSON: the file is picked in
// the import panel, read, added as one step to undo, saved, and shown in the running order of the
// loaded window; then the next frame is drawn. Beside it, the model-side read of the same text
// alone: the ratio says what the window adds to the read. It also counts the list's signals of one
// import, which stay the same whatever the size.
#include "bench/common/event_wait.h"
#include "bench/common/percentile.h"
#include "bench/common/process_figures.h"
#include "bench/common/sample_timers.h"
#include "models/clock.h"
#include "models/exchange/import_limits.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/server/chronel_server.h"
#include "services/storage/file_chooser.h"
#include "services/storage/timer_export_import_service.h"
#include "ui/configuration/exchange/timer_export_import_view_model.h"
#include "ui/controller/running_order_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

// A static QML plugin is linked in only when something refers to it. Without this line the
// Chronel.Ui types could be left out of the program and Main.qml would not load.
Q_IMPORT_QML_PLUGIN(Chronel_UiPlugin)

using namespace chronel;
using namespace chronel::bench;

namespace {

// The import dialog answers at once with the file the benchmark wrote.
class PickedFile final : public services::FileChooser {
public:
    // Set by measure before the panel asks for a file.
    QString path;
    void chooseSavePath(const QString &, const QString &, const QStringList &, PathChosen done) override {
        done(std::nullopt);
    }
    // Calls back before it returns, so no dialog and no waiting for a user enter the measured
    // time.
    void chooseOpenFile(const QString &, const QStringList &, FilesChosen done, StartFolder) override {
        done(QStringList{path});
    }
};

double msSince(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The vectors get one entry per round and are reduced to medians in main. The signal counts are
// overwritten each round and so describe the last one. An empty importMs tells main that the test
// file could not be written.
struct Figures {
    std::vector<double> readMs;
    std::vector<double> importMs;
    std::vector<double> frameMs;
    std::vector<double> undoMs;
    long long resets = 0, inserts = 0, changes = 0, states = 0;
};

// Runs the event loop until the window has drawn a frame; the time since start.
double untilDrawn(QQuickWindow &window, const QElapsedTimer &since) {
    bool drawn = false;
    // The window may render on a thread of its own and emit this signal there. With the window as
    // context the lambda runs on the window's thread, the one that waits on the flag.
    const auto frame =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&drawn] { drawn = true; });
    // Asks for a frame even if nothing in the scene has changed, as the wait would otherwise have
    // nothing to end it.
    window.requestUpdate();
    waitFor([&drawn] { return drawn; }, 120'000, 1);
    // The lambda refers to a local flag, so the connection must not outlive this call.
    QObject::disconnect(frame);
    return msSince(since);
}

// The list before the import: empty, or a show under way (100 timers, a planned start, the first
// one running), where every view of the list and of the schedule has something to follow.
void prepare(providers::RoomStateNotifier &engine, bool showUnderWay) {
    (void)engine.replaceAllTimers(showUnderWay ? sampleTimers(100) : std::vector<models::Chronel>{});
    // An empty value clears the plan that an earlier case may have left.
    engine.setPlannedStart(showUnderWay ? std::optional<int>(9 * 60) : std::nullopt);
    if (showUnderWay) {
        // The id has to come from the new list, so the replacement goes first. The guard also
        // keeps front() away from an empty list.
        engine.selectTimer(engine.state()->timers->front().id);
        engine.start();
    }
}

// Measures one combination of format, size and starting list. Each round restores the list, reads
// the text bare, imports the file through the panel, waits for the frame, then undoes the import
// and waits again. The figures come back empty if the file cannot be written.
Figures measure(providers::Container &container, QQuickWindow &window, ui::RunningOrderModel *list,
                PickedFile &chooser, const QString &format, int count, int rounds, bool showUnderWay) {
    const services::TimerExportImportService service(container.clock());
    const std::vector<models::Chronel> source = sampleTimers(count);
    const QString text =
        format == QLatin1String("CSV") ? service.exportToCSV(source) : service.exportToJSON(source);
    // Deletes the folder and its file when measure returns, so the file is there for each round.
    QTemporaryDir folder;
    chooser.path = folder.filePath(QStringLiteral("timers.") + format.toLower());
    QFile file(chooser.path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        std::printf("cannot write %s\n", qPrintable(chooser.path));
        return {};
    }
    // Writes out what is still buffered, so the panel finds the whole file.
    file.close();

    Figures figures;
    auto &engine = container.roomStateProvider();
    ui::TimerExportImportViewModel panel;
    for (int round = 0; round < rounds; ++round) {
        prepare(engine, showUnderWay);
        // Lets the events and redraws caused by prepare run off, so they are not charged to the
        // import.
        spin(200);
        // The import adds to the list and does not replace it: with 100 timers present, 8,000
        // imported ones must give 8,100.
        const std::size_t before = engine.state()->timers->size();

        // Times the parsing of text already in memory, without opening a file or touching the
        // window.
        QElapsedTimer read;
        read.start();
        const std::vector<models::Chronel> bare =
            format == QLatin1String("CSV") ? service.importFromCSV(text) : service.importFromJSON(text);
        figures.readMs.push_back(msSince(read));
        if (bare.size() != static_cast<std::size_t>(count)) {
            std::printf("the bare read gave %zu timers of %d\n", bare.size(), count);
        }

        // Created after prepare, so the signals of restoring the list are not counted. They stay
        // null when the running order was not found, and its counts are then reported as zero.
        std::unique_ptr<QSignalSpy> resets, inserts, changes;
        if (list != nullptr) {
            resets = std::make_unique<QSignalSpy>(list, &QAbstractItemModel::modelReset);
            inserts = std::make_unique<QSignalSpy>(list, &QAbstractItemModel::rowsInserted);
            changes = std::make_unique<QSignalSpy>(list, &QAbstractItemModel::dataChanged);
        }
        QSignalSpy states(&engine, &providers::RoomStateNotifier::stateChanged);
        // One clock runs through both readings, so the time to the frame includes the import: 40
        // ms of import and 15 ms until drawn are stored as 40 and 55.
        QElapsedTimer import;
        import.start();
        panel.importTimers(format);
        figures.importMs.push_back(msSince(import));
        figures.frameMs.push_back(untilDrawn(window, import));
        if (engine.state()->timers->size() != before + static_cast<std::size_t>(count)) {
            std::printf("the import gave %zu timers of %d\n", engine.state()->timers->size() - before, count);
        }
        if (list != nullptr) {
            // Read before the undo, whose own signals would reach the same spies.
            figures.resets = resets->count();
            figures.inserts = inserts->count();
            figures.changes = changes->count();
        }
        figures.states = states.count();
        QElapsedTimer undo;
        undo.start();
        (void)engine.undo();
        figures.undoMs.push_back(untilDrawn(window, undo));
    }
    // Leaves an empty list without a plan to the next case.
    prepare(engine, false);
    return figures;
}

} // namespace

int main(int argc, char *argv[]) {
    // Three rounds unless told otherwise and at least one: atoi gives 0 for text that is not a
    // number, which max raises to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    // Stands in for the user's home, so settings and saved lists of the benchmark do not touch the
    // real ones. The variables are set before the container is created, and the folder, declared
    // earlier, is removed after the container is gone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    std::printf("Timer-list import through the window, platform %s, %d round(s), load average at start: %s\n",
                qPrintable(app.platformName()), rounds, loadAverage().c_str());
    // Drops the log lines, so that writing them does not count as import time.
    chronel::setLogWriter([](std::string_view) {});

    static const models::SystemClock clock;
    providers::Container container(clock);
    providers::Container::setInstance(&container);
    auto chooser = std::make_unique<PickedFile>();
    // Ownership moves to the container on the next line; this reference lets measure go on setting
    // the path.
    PickedFile &picked = *chooser;
    container.installFileChooser(std::move(chooser));
    // As in the program, the displays' server runs beside the window and follows every state.
    const auto served = container.serverProvider().start(28700);
    if (!served.ok()) {
        std::printf("(the displays' server did not start: %s)\n", qPrintable(*served.error));
    }
    {
        // The inner block destroys the engine, and the window with it, before the server is
        // stopped and the container instance is cleared.
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Chronel/Ui/Main.qml")));
        auto *window = engine.rootObjects().isEmpty()
                           ? nullptr
                           : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window == nullptr) {
            std::printf("The window did not load\n");
            return 1;
        }
        window->resize(1400, 900);
        window->show();
        // Waits up to five seconds for the first frame, so that the cost of first showing the
        // window does not fall on the first round.
        QSignalSpy firstFrame(window, &QQuickWindow::frameSwapped);
        firstFrame.wait(5000);
        auto *page = window->findChild<QObject *>(QStringLiteral("controllerPage"));
        // Stays null when the page is not found; the times are still measured, without the signal
        // counts of the list.
        auto *list = page != nullptr ? page->property("viewModel")
                                           .value<QObject *>()
                                           ->property("runningOrder")
                                           .value<ui::RunningOrderModel *>()
                                     : nullptr;
        std::printf("Medians in ms; ratio: to the next frame over the bare read\n");
        std::printf("%-5s %-10s %6s  %9s  %13s  %13s  %6s  %13s  %s\n", "form", "list", "timers", "bare read",
                    "window import", "to next frame", "ratio", "undo to frame", "list signals of one import");
        // Two starting lists, two formats and three sizes make twelve rows.
        for (const bool showUnderWay : {false, true}) {
            for (const QString &format : {QStringLiteral("CSV"), QStringLiteral("JSON")}) {
                for (const int count : {1'000, 8'000, static_cast<int>(models::maxImportedTimers)}) {
                    const Figures f =
                        measure(container, *window, list, picked, format, count, rounds, showUnderWay);
                    if (f.importMs.empty()) {
                        return 1;
                    }
                    // Each column is the median of its own rounds, and the ratio divides two
                    // medians: a read of 20 ms and a frame after 50 ms print 2.5x. A read time of
                    // zero prints 0.0x in place of dividing by it.
                    const double read = percentile(f.readMs, 0.5);
                    const double frame = percentile(f.frameMs, 0.5);
                    std::printf(
                        "%-5s %-10s %6d  %9.1f  %13.1f  %13.1f  %5.1fx  %13.1f  %lld reset, %lld insert, "
                        "%lld change; %lld state(s)\n",
                        qPrintable(format), showUnderWay ? "100, plan" : "empty", count, read,
                        percentile(f.importMs, 0.5), frame, read > 0 ? frame / read : 0.0,
                        percentile(f.undoMs, 0.5), f.resets, f.inserts, f.changes, f.states);
                    std::fflush(stdout);
                }
            }
        }
    }
    container.serverProvider().stop();
    providers::Container::setInstance(nullptr);
    return 0;
}
