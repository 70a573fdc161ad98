/*
 * Runs a process-wide periodic callback from a QTimer and also asks the host channel, if one is
 * set, for a native timer. All state sits in one function-local static, which start, stop and the
 * tick handler share. The internal timer is started before the host is asked, so ticks do not
 * depend on the host's answer.
 */
#include "services/background_timer.h"

#include "services/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace chronel::services {

namespace {

struct ServiceState {
    bool running = false;
    // QPointer turns null when the application deletes the timer as its child, so a later stop
    // deletes a null pointer instead of a dangling one.
    QPointer<QTimer> timer;
    std::function<void()> callback;
    HostChannel *host = nullptr;
};

ServiceState &service() {
    static ServiceState state;
    return state;
}

// Without a channel, fills in the error itself and returns false, so callers handle an absent host
// and a refusing one in the same way.
bool callHost(const QString &method, const QVariantMap &arguments, QString *error) {
    HostChannel *host = service().host;
    if (host == nullptr) {
        *error = QStringLiteral("MissingPluginException(No implementation found for method %1 on channel "
                                "background_timer)")
                     .arg(method);
        return false;
    }
    return host->invokeMethod(method, arguments, error);
}

} // namespace

void BackgroundTimerService::startBackgroundTimer(std::function<void()> callback) {
    ServiceState &state = service();
    // A second start is ignored along with its callback; stopBackgroundTimer() must come first to
    // change it.
    if (state.running) {
        return;
    }
    state.running = true;
    state.callback = std::move(callback);

    // Parented to the application so that it never outlives the event loop it belongs to.
    state.timer = new QTimer(QCoreApplication::instance());
    state.timer->setInterval(intervalMs);
    QObject::connect(state.timer, &QTimer::timeout, [] {
        // Exceptions must not leave a slot and pass through Qt's event loop, so each is logged
        // here and the timer goes on to its next tick.
        try {
            if (service().callback) {
                service().callback();
            }
        } catch (const std::exception &error) {
            logLine(QStringLiteral("Erreur dans le timer en arrière-plan: ") +
                    QString::fromUtf8(error.what()));
        } catch (...) {
            logLine("Erreur dans le timer en arrière-plan: erreur inconnue");
        }
    });
    state.timer->start();

    QString error;
    // The result changes only the log line: the internal timer is already running in either case.
    if (callHost(QStringLiteral("startBackgroundTimer"), {{QStringLiteral("intervalMs"), intervalMs}},
                 &error)) {
        logLine("Timer natif en arrière-plan démarré");
    } else {
        logLine(QStringLiteral("⚠️ Plugin de timer en arrière-plan non disponible (") + error +
                QStringLiteral("), utilisation du timer interne"));
    }
}

void BackgroundTimerService::stopBackgroundTimer() {
    ServiceState &state = service();
    if (!state.running) {
        return;
    }
    state.running = false;
    state.callback = nullptr;
    delete state.timer.data();
    state.timer = nullptr;
    QString ignored;
    // The host's answer is ignored, since the local timer and callback are already gone.
    callHost(QStringLiteral("stopBackgroundTimer"), {}, &ignored);
}

bool BackgroundTimerService::isRunning() {
    return service().running;
}

void BackgroundTimerService::setHostChannel(HostChannel *channel) {
    service().host = channel;
}

} // namespace chronel::services
