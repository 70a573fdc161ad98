#pragma once

#include <QObject>

#include <cstdint>

namespace chronel::services {

// Keeps the display and the machine awake while the program runs: on Linux through the desktop's
// screen-saver inhibition over the session D-Bus, on Windows through SetThreadExecutionState.
// Without either (no session bus, no screen-saver service, another platform) it logs why and does
// nothing else. Lives on the main thread.
class KeepAwakeService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeepAwakeService() override;

    void enable();
    void disable();
    [[nodiscard]] bool isHeld() const { return _held; }

private:
    bool _held = false;
    std::uint32_t _cookie = 0; // the screen saver's handle of our inhibition
};

} // namespace chronel::services
