#pragma once

#include "main/launch_options.h"

class QCoreApplication;

namespace chronel::launch {

// Runs the engine, the viewer server, timecode and remote control without a window until SIGTERM
// or SIGINT, logging to standard output. Returns the program's exit status: 0 after a clean stop,
// 1 when the viewer server could not start.
int runHeadless(QCoreApplication &app, const LaunchOptions &options);

} // namespace chronel::launch
