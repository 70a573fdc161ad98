/*
 * Holds the window's opening and closing steps and the one shell shared by C++ and QML. The first
 * shell constructed registers itself, and QML's factory hands that one out. It must exist before
 * QML first asks, or QML gets another shell that has no keep-awake lock.
 */
#include "ui/shell/window_shell.h"

#include "services/log.h"
#include "services/platform/keep_awake_service.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

#if defined(Q_OS_WIN)
#include <dwmapi.h>
#include <windows.h>
#endif

namespace chronel::ui {

namespace {

WindowShell *programShell = nullptr;

constexpr QSize openingSize{1400, 900};

// Asks the desktop window manager for a dark title bar; any failure keeps the default look.
void setWindowsDarkMode() {
#if defined(Q_OS_WIN)
    // Finds the calling thread's active window, so it has to run after the window is shown and
    // activated.
    HWND window = GetActiveWindow();
    if (window == nullptr) {
        return;
    }
    const BOOL dark = TRUE;
    (void)DwmSetWindowAttribute(window, 20, &dark, sizeof dark);
#endif
}

} // namespace

WindowShell::WindowShell(services::KeepAwakeService *keepAwake, QObject *parent)
    : QObject(parent), _keepAwake(keepAwake) {
    if (programShell == nullptr) {
        programShell = this;
    }
}

WindowShell::~WindowShell() {
    if (programShell == this) {
        programShell = nullptr;
    }
}

WindowShell *WindowShell::create(QQmlEngine *, QJSEngine *) {
    if (programShell != nullptr) {
        // Without this the QML engine would take ownership of the shell it is given and delete it.
        QQmlEngine::setObjectOwnership(programShell, QQmlEngine::CppOwnership);
        return programShell;
    }
    return new WindowShell(); // owned by the QML engine
}

void WindowShell::showCentred(QWindow &window) {
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Cleared first, so that the size and position apply to a normal window.
    window.setWindowStates(Qt::WindowNoState);
    window.resize(openingSize);
    if (screen != nullptr) {
        window.setScreen(screen);
        const QRect area = screen->availableGeometry();
        // On a 1920 × 1040 area at 0,0 the centre is 959,519, so the window's corner goes to
        // 259,69.
        window.setPosition(area.center() - QPoint(openingSize.width() / 2, openingSize.height() / 2));
    }
    window.show();
    window.requestActivate();
    setWindowsDarkMode();
}

void WindowShell::closeWindow() {
    // Sent first, so directly connected slots run while the lock is still held.
    emit closing();
    if (_keepAwake != nullptr) {
        _keepAwake->disable();
    }
    QCoreApplication::quit();
}

} // namespace chronel::ui
