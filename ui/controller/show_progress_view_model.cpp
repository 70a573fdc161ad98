/*
 * Holds the last computed show progress and derives the panel's texts and bar colour from it. The
 * constructor, the engine's stateChanged and the ticker all lead to refresh(), which computes the
 * figures, rearms the ticker and signals only when a compared figure differs. The getters read the
 * stored copy, never the clock, so after one changed() they all describe the same moment.
 */
#include "ui/controller/show_progress_view_model.h"

#include "models/display/time_text.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

namespace {

// Decides whether the view hears of new figures. A field not compared here, such as fraction or
// leftMs, causes no signal by its own change.
bool sameShown(const models::ShowProgress &a, const models::ShowProgress &b) {
    return a.visible == b.visible && a.totalMs == b.totalMs && a.elapsedMs == b.elapsedMs &&
           a.timerCount == b.timerCount && a.hasCurrent == b.hasCurrent && a.position == b.position;
}

} // namespace

ShowProgressViewModel::ShowProgressViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    connect(&_ticker, &CountdownTicker::due, this, &ShowProgressViewModel::refresh);
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &ShowProgressViewModel::refresh);
    // The connections only report later changes, so the first figures and the first arming of the
    // ticker come from this call.
    refresh();
}

void ShowProgressViewModel::refresh() {
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    const std::int64_t now = _container.clock().nowMs();
    const models::ShowProgress progress = models::computeShowProgress(*state, now);
    // Stands before the early return so that the ticker follows this state even when the figures
    // stay the same. It takes the same `now` as the computation.
    _ticker.rearm(*state, now);
    if (sameShown(progress, _progress)) {
        return;
    }
    _progress = progress;
    emit changed();
}

QString ShowProgressViewModel::elapsedTotalText() const {
    return QString::fromStdString(models::formatShowTime(_progress.elapsedMs) + " / " +
                                  models::formatShowTime(_progress.totalMs));
}

QColor ShowProgressViewModel::barColor() const {
    switch (models::progressBand(_progress)) {
    case models::ProgressBand::early:
        return palette::green;
    case models::ProgressBand::middle:
        return palette::orange;
    case models::ProgressBand::late:
        // Leaves the switch for the shared return below, so the function has a result on every
        // path.
        break;
    }
    return palette::red;
}

QString ShowProgressViewModel::percentText() const {
    return QString::fromStdString(models::percentText(_progress.fraction));
}

QString ShowProgressViewModel::leftText() const {
    return QStringLiteral("Reste: ") + QString::fromStdString(models::formatShowTime(_progress.leftMs));
}

QString ShowProgressViewModel::countText() const {
    return QString::fromStdString(models::timerCountText(_progress.timerCount));
}

QString ShowProgressViewModel::positionText() const {
    return QStringLiteral("Timer %1 / %2").arg(_progress.position).arg(_progress.timerCount);
}

} // namespace chronel::ui
