#pragma once

#include "main/launch_options.h"

class QGuiApplication;

namespace chronel::launch {

// What the window needs before its application object exists: a platform when there is no display,
// the accessibility bridge, the Material style.
void prepareWindowEnvironment();

// The operator's window with the engine and the viewer server; returns the program's exit status.
int runWindow(QGuiApplication &app, const LaunchOptions &options);

} // namespace chronel::launch
