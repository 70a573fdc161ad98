#pragma once

#include "models/automation/automation_rules.h"
#include "models/room_state.h"
#include "models/sound/chime_samples.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace chronel::services {
class ChimeOutput;
} // namespace chronel::services

namespace chronel::providers {

class Container;

// The window's chimes: rings those the show has on at its moments (orange, red and zero as the
// automations see them, models/automation/show_events.h) and at each minute of overtime, on the
// output chosen in this machine's settings. Lives on the main thread; the window creates it.
class ChimePlayer : public QObject {
    Q_OBJECT
public:
    explicit ChimePlayer(Container &container, QObject *parent = nullptr);
    ~ChimePlayer() override;

    // The operator's "Tester": the zero chime at the show's volume, whatever is on.
    void test();

signals:
    // Each chime handed to the output, as it was.
    void played(chronel::models::Chime chime);

private:
    void _onMoment(models::AutomationTrigger trigger);
    void _follow(const models::RoomStatePtr &state);
    void _lookAtOvertime();
    void _play(models::Chime chime);

    Container &_container;
    std::unique_ptr<services::ChimeOutput> _output;
    models::RoomStatePtr _state;
    std::optional<std::string> _timerId;
    std::int64_t _overtimeMinutes{};
    QTimer _nextMinute;
};

} // namespace chronel::providers
