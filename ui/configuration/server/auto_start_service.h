#pragma once

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// Starts the viewer server by itself after the window appeared, when the operator asked for it.
// The settings may still be loading when the window shows, so it looks every 500 ms, ten times at
// most, and starts the server at the first look that sees the setting on.
class AutoStartService {
public:
    static constexpr int pollIntervalMs = 500;
    static constexpr int maxAttempts = 10;

    // Starts the polling; a second call while it polls starts it over.
    static void initialize(providers::Container &container);
    static void _startServer(providers::Container &container);
    // True while the polling timer runs.
    static bool isPolling();
};

} // namespace chronel::ui
