/*
 * Keeps a short description of the timer that GO would start in step with the room's state. The
 * constructor subscribes to the state notifier, then applies the present state by hand. From there
 * each state goes through _onState, which builds the texts afresh and signals a property only when
 * its value differs from the one held.
 */
#include "ui/controller/next_timer_view_model.h"

#include "models/commands/command_table.h"
#include "models/display/time_text.h"
#include "models/schedule/schedule_projection.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/notified_value.h"
#include "ui/common/view_model_support.h"

#include <QStringList>

namespace chronel::ui {

NextTimerViewModel::NextTimerViewModel(QObject *parent) : QObject(parent) {
    providers::RoomStateNotifier &engine = programContainer().roomStateProvider();
    connect(&engine, &providers::RoomStateNotifier::stateChanged, this, &NextTimerViewModel::_onState);
    // Without this call the properties would keep their defaults until the next stateChanged.
    _onState(engine.state());
}

void NextTimerViewModel::_onState(const models::RoomStatePtr &state) {
    const models::Chronel *next = models::goTarget(*state);
    QString title;
    QString details;
    if (next != nullptr) {
        title = QString::fromStdString(next->title);
        QStringList parts;
        if (!next->speaker.empty()) {
            parts << QString::fromStdString(next->speaker);
        }
        parts << QString::fromStdString(models::formatDuration(next->durationMs));
        const std::vector<std::int64_t> starts = models::plannedStartsOfTimers(*state);
        // The cast turns a negative index into a huge one, so this single comparison refuses it
        // along with an index past the computed starts; the line then simply has no planned start.
        if (const auto index = static_cast<std::size_t>(state->indexOf(next->id)); index < starts.size()) {
            parts << QStringLiteral("début prévu ") +
                         QString::fromStdString(models::plannedStartTimeOfDay(starts[index]));
        }
        details = parts.join(QStringLiteral(" · "));
    } else if (!state->timers->empty()) {
        title = QStringLiteral("Dernier timer du show");
    }
    if (assignIfChanged(_shown, !state->timers->empty())) {
        emit shownChanged();
    }
    if (assignIfChanged(_hasNext, next != nullptr)) {
        emit hasNextChanged();
    }
    if (assignIfChanged(_title, title)) {
        emit titleChanged();
    }
    if (assignIfChanged(_details, details)) {
        emit detailsChanged();
    }
}

} // namespace chronel::ui
