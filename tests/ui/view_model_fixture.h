#pragma once

#include "models/chronel.h"
#include "models/clock.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"

#include <QDir>
#include <QStandardPaths>

#include <memory>

namespace chronel::tests {

// A fresh program container on empty show files and a clock that moves only by hand, installed as
// the one the view models read, as main installs its own before the window loads.
class ViewModelFixture {
public:
    ViewModelFixture() {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        _container = std::make_unique<providers::Container>(clock);
        providers::Container::setInstance(_container.get());
    }
    ~ViewModelFixture() { providers::Container::setInstance(nullptr); }
    ViewModelFixture(const ViewModelFixture &) = delete;
    ViewModelFixture &operator=(const ViewModelFixture &) = delete;

    providers::Container &container() { return *_container; }
    providers::RoomStateNotifier &engine() { return _container->roomStateProvider(); }
    const models::RoomState &state() { return *engine().state(); }

    models::ManualClock clock{1'700'000'000'000};

private:
    std::unique_ptr<providers::Container> _container;
};

inline models::Chronel timer(const std::string &id, std::int64_t durationMs) {
    return models::Chronel::create({.id = id, .title = "Timer " + id, .durationMs = durationMs});
}

} // namespace chronel::tests
