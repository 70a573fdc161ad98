/*
 * Takes and releases a single request to keep the system awake, through the mechanism chosen at
 * compile time. _held records whether the request was granted: enable() sets it on success only,
 * and disable() does nothing without it, so both can be called repeatedly. A failed enable()
 * leaves it false, and a later call tries again.
 */
#include "services/platform/keep_awake_service.h"

#include "services/log.h"

#include <QCoreApplication>

#include <memory>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(CHRONEL_HAVE_DBUS)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace chronel::services {

namespace {

#if !defined(Q_OS_WIN) && defined(CHRONEL_HAVE_DBUS)
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Null when there is no session bus or nobody offers the screen-saver service on it.
std::unique_ptr<QDBusInterface> screenSaver() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The order matters: the bus interface is null without a connection, so it is tested before
    // use. A failed query yields false and counts as not registered.
    if (!bus.isConnected() || bus.interface() == nullptr ||
        !bus.interface()->isServiceRegistered(screenSaverService).value()) {
        return nullptr;
    }
    return std::make_unique<QDBusInterface>(screenSaverService, screenSaverPath, screenSaverService, bus);
}
#endif

} // namespace

KeepAwakeService::~KeepAwakeService() {
    disable();
}

void KeepAwakeService::enable() {
    // A second inhibition would overwrite the cookie of the first, which could then no longer be
    // released by disable().
    if (_held) {
        return;
    }
#if defined(Q_OS_WIN)
    // The call returns the previous state, or zero on failure. ES_CONTINUOUS makes the request
    // last, and it belongs to the calling thread, so disable() must run on the same one.
    _held = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0;
    if (!_held) {
        logLine(lcWindow(),
                "KeepAwake: ⚠️ SetThreadExecutionState a échoué, la mise en veille reste possible");
    }
#elif defined(CHRONEL_HAVE_DBUS)
    const auto saver = screenSaver();
    if (!saver) {
        logLine(
            lcWindow(),
            "KeepAwake: ⚠️ pas de service d'économiseur d'écran sur le bus de session, mise en veille "
            "non empêchée");
        return;
    }
    const QDBusReply<std::uint32_t> reply = saver->call(
        QStringLiteral("Inhibit"), QCoreApplication::applicationName(), QStringLiteral("Spectacle en cours"));
    if (!reply.isValid()) {
        logLine(lcWindow(),
                QStringLiteral("KeepAwake: ⚠️ inhibition refusée: ") + reply.error().message());
        return;
    }
    _cookie = reply.value();
    _held = true;
#else
    logLine(lcWindow(),
            "KeepAwake: ⚠️ non disponible sur cette plateforme, mise en veille non empêchée");
#endif
}

void KeepAwakeService::disable() {
    if (!_held) {
        return;
    }
    // Cleared whatever the release below gives, so a later enable() makes a new request.
    _held = false;
#if defined(Q_OS_WIN)
    // ES_CONTINUOUS alone drops the system and display requirements set by enable().
    SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(CHRONEL_HAVE_DBUS)
    if (const auto saver = screenSaver()) {
        saver->call(QStringLiteral("UnInhibit"), _cookie);
    }
#endif
}

} // namespace chronel::services
