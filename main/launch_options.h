#pragma once

#include "models/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::launch {

// What the command line asks of this run.
struct LaunchOptions {
    bool headless = false;
    std::optional<int> port{};
    // The names the machine is also reached by, to keep (empty text: none); none: unchanged.
    std::optional<QString> allowedHosts{};
    bool remoteHttp = false;
    bool remoteOsc = false;
    // The event network's broker and the room's name on it; none: unchanged.
    std::optional<QString> broker{};
    std::optional<QString> room{};
    // The timecode settings the switches change, in the API's form (models/timecode_settings.h);
    // an empty object when none is given. Checked when read, kept as the window's settings are.
    models::Json timecode = models::Json::object();
    // Every area's debug detail in the log (each datagram, request, poll).
    bool verbose = false;
};

struct LaunchRequest {
    enum class Action { run, help, version, error };
    Action action = Action::run;
    LaunchOptions options{};
    // The help or version text to print, or what is wrong with the command line.
    QString text{};
};

// Reads the program's arguments (the first one is the program itself; Qt's own options already
// taken out by the application object).
[[nodiscard]] LaunchRequest parseLaunch(const QStringList &arguments);

// Whether the run needs no window at all (headless, help, version), read before any application
// object exists: a run without a window must not need a display server.
[[nodiscard]] bool runsWithoutWindow(int argc, const char *const *argv);

// The port chosen for the viewer server, its allowed host names, the remote switches turned on and
// the timecode settings,
// applied to the container's providers before anything starts. The names and switches are kept as
// the window's settings are.
void applyLaunchOptions(providers::Container &container, const LaunchOptions &options);

} // namespace chronel::launch
