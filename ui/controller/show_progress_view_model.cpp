/*
 * Turns the room state and the clock into the texts, colour and flags that QML binds to. The
 * ticker's due signal and the provider's stateChanged both run refresh(), which computes one
 * progress value and then goes through the cached members, signalling those that differ. The
 * constructor runs it once after connecting, so the properties are filled before anyone can read
 * them.
 */
#include "ui/controller/show_progress_view_model.h"

#include "models/display/time_text.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "ui/common/notified_value.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

namespace chronel::ui {

namespace {

// The late band leaves the switch to share the final return, so a value outside the three bands
// also gives red.
QColor barColorOf(const models::ShowProgress &progress) {
    switch (models::progressBand(progress)) {
    case models::ProgressBand::early:
        return palette::green;
    case models::ProgressBand::middle:
        return palette::orange;
    case models::ProgressBand::late:
        break;
    }
    return palette::red;
}

} // namespace

ShowProgressViewModel::ShowProgressViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    connect(&_ticker, &CountdownTicker::due, this, &ShowProgressViewModel::refresh);
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &ShowProgressViewModel::refresh);
    refresh();
}

void ShowProgressViewModel::refresh() {
    const models::RoomStatePtr state = _container.roomStateProvider().state();
    const std::int64_t now = _container.clock().nowMs();
    const models::ShowProgress progress = models::computeShowProgress(*state, now);
    // The ticker gets the same state and instant as the figures, so its next signal is reckoned
    // from what is being shown.
    _ticker.rearm(*state, now);
    // Each member is stored before its signal, so a binding that reads back gets the new value;
    // properties further down still hold the previous pass's value at that moment.
    if (assignIfChanged(_visible, progress.visible)) {
        emit visibleChanged();
    }
    if (assignIfChanged(_elapsedTotalText,
                        QString::fromStdString(models::formatShowTime(progress.elapsedMs) + " / " +
                                               models::formatShowTime(progress.totalMs)))) {
        emit elapsedTotalTextChanged();
    }
    if (assignIfChanged(_fraction, progress.fraction)) {
        emit fractionChanged();
    }
    if (assignIfChanged(_barColor, barColorOf(progress))) {
        emit barColorChanged();
    }
    if (assignIfChanged(_percentText, QString::fromStdString(models::percentText(progress.fraction)))) {
        emit percentTextChanged();
    }
    if (assignIfChanged(_leftText, QStringLiteral("Reste: ") +
                                       QString::fromStdString(models::formatShowTime(progress.leftMs)))) {
        emit leftTextChanged();
    }
    if (assignIfChanged(_countText, QString::fromStdString(models::timerCountText(progress.timerCount)))) {
        emit countTextChanged();
    }
    if (assignIfChanged(_hasCurrent, progress.hasCurrent)) {
        emit hasCurrentChanged();
    }
    // Built whether or not there is a current timer; hasCurrent is what tells the two cases apart.
    if (assignIfChanged(_positionText,
                        QStringLiteral("Timer %1 / %2").arg(progress.position).arg(progress.timerCount))) {
        emit positionTextChanged();
    }
}

} // namespace chronel::ui
