#include "main/window_runner.h"

#include "models/clock.h"
#include "providers/app_settings_provider.h"
#include "providers/broker_link_provider.h"
#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/room_state_provider.h"
#include "services/console/console_printer.h"
#include "services/log.h"
#include "services/platform/keep_awake_service.h"
#include "ui/shell/qt_translations.h"
#include "ui/shell/window_file_chooser.h"
#include "ui/shell/window_shell.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

#include <memory>

namespace chronel::launch {

void prepareWindowEnvironment() {
    // A machine without a display still runs the window offscreen, with the engine and the server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Screen readers and desktop automation find every control, with or without a reader running.
    if (qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    // The scene graph sizes its texture atlas from the window (2048 x 1024 texels, 8 MB, for the
    // usual window) while the window's images (the logo, the icons) fill a corner of 512 x 512; a
    // software GL driver holds the rest in memory for nothing. Larger images get textures of their
    // own as before.
    if (qEnvironmentVariableIsEmpty("QSG_ATLAS_WIDTH") && qEnvironmentVariableIsEmpty("QSG_ATLAS_HEIGHT")) {
        qputenv("QSG_ATLAS_WIDTH", "512");
        qputenv("QSG_ATLAS_HEIGHT", "512");
    }
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

int runWindow(QGuiApplication &app, const LaunchOptions &options) {
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    // The file dialogs and Qt's other texts in French, like the rest of the window.
    ui::installQtTranslations(app);
    // The log goes to the console at a bounded rate, so that a flood never stalls the event loop. It
    // outlives the container, whose teardown still logs.
    services::ConsolePrinter consolePrinter;
    consolePrinter.install();

    services::KeepAwakeService keepAwake;
    keepAwake.enable();

    static const models::SystemClock clock;
    providers::Container container(clock);
    providers::Container::setInstance(&container);
    applyLaunchOptions(container, options);
    ui::WindowShell shell(&keepAwake);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Chronel/Ui/Main.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (window == nullptr) {
        logLine(lcWindow(), "Chronel: ❌ la fenêtre n'a pas pu être chargée");
        return 1;
    }
    container.installFileChooser(std::make_unique<ui::WindowFileChooser>(engine, *window));
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceLaunch] {
            logLine(lcWindow(),
                    QStringLiteral("Chronel: première image affichée (%1 ms)").arg(sinceLaunch.elapsed()));
        },
        Qt::SingleShotConnection);
    ui::WindowShell::showCentred(*window);
    // OSC control listens from launch when the operator left it on.
    container.oscControlProvider();
    container.brokerLinkProvider();
    container.automationRunnerProvider();
    container.chimePlayerProvider();
    logLine(lcWindow(), QStringLiteral("Chronel: fenêtre ouverte (%1 timer(s), plateforme %2)")
                            .arg(container.roomStateProvider().state()->timers->size())
                            .arg(QGuiApplication::platformName()));
    const int status = QGuiApplication::exec();
    providers::Container::setInstance(nullptr);
    return status;
}

} // namespace chronel::launch
