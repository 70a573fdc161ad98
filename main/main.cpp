/*
 * Chooses between two ways of running before any Qt application object exists. Runs that need no
 * window get a QCoreApplication, the others a QGuiApplication; both then name the application,
 * parse the arguments, answer or set the log's detail, and hand over to their runner.
 */
#include "main/headless_runner.h"
#include "main/launch_options.h"
#include "main/window_runner.h"
#include "services/log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

// Refers to the statically linked QML plugin, which the linker could otherwise drop.
Q_IMPORT_QML_PLUGIN(Chronel_UiPlugin)

namespace {

// Qt derives default settings and data paths from these names, so both branches must set them
// before a runner starts.
void nameApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CHRONEL_VERSION));
}

// Help and version go to standard output; a wrong command line to standard error, with status 2.
int answer(const chronel::launch::LaunchRequest &request) {
    using Action = chronel::launch::LaunchRequest::Action;
    const QByteArray text = request.text.toUtf8();
    if (request.action == Action::error) {
        std::fprintf(stderr, "chronel: %s\nchronel --help liste les options.\n", text.constData());
        return 2;
    }
    // fputs adds no line end; the text brings its own.
    std::fputs(text.constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    using chronel::launch::LaunchRequest;
    if (chronel::launch::runsWithoutWindow(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        const LaunchRequest request = chronel::launch::parseLaunch(QCoreApplication::arguments());
        if (request.action != LaunchRequest::Action::run) {
            return answer(request);
        }
        if (request.options.verbose) {
            chronel::logVerbosely();
        }
        return chronel::launch::runHeadless(app, request.options);
    }
    chronel::launch::prepareWindowEnvironment();
    QGuiApplication app(argc, argv);
    nameApplication();
    // The window belongs to the menu entry the package installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.chronel.Chronel"));
    const LaunchRequest request = chronel::launch::parseLaunch(QCoreApplication::arguments());
    if (request.action != LaunchRequest::Action::run) {
        // Reached mostly by errors, such as "--port 0", which runsWithoutWindow does not look for.
        return answer(request);
    }
    if (request.options.verbose) {
        chronel::logVerbosely();
    }
    return chronel::launch::runWindow(app, request.options);
}
