#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace chronel::services {

// A named channel to native code of the host. The desktop build has none: the service then keeps
// its in-process timer alone, which is the normal case.
class HostChannel {
public:
    virtual ~HostChannel() = default;
    // Calls a method of the channel; false with a reason when the host refuses or lacks it.
    virtual bool invokeMethod(const QString &method, const QVariantMap &arguments, QString *error) = 0;
};

// The process-wide second tick source: a 1 s in-process timer that calls back, plus a request to the
// host's "background_timer" channel for a native timer of the same period. No instance; the first
// start wins until stop.
class BackgroundTimerService {
public:
    BackgroundTimerService() = delete;

    static void startBackgroundTimer(std::function<void()> callback);
    static void stopBackgroundTimer();
    [[nodiscard]] static bool isRunning();

    // The channel used for the host calls (not owned); null means the host offers none.
    static void setHostChannel(HostChannel *channel);

    static constexpr int intervalMs = 1000;
};

} // namespace chronel::services
