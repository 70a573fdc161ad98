#pragma once

#include "providers/container.h"

namespace chronel::ui {

// The container every view model reads the shared state from. main (or a test) installs it before
// any QML loads; a view model made without one is a programming error.
providers::Container &programContainer();

} // namespace chronel::ui
