#pragma once

#include "models/commands/show_command.h"
#include "models/room_state.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace chronel::providers {
class Container;
class RoomStateNotifier;
} // namespace chronel::providers

namespace chronel::ui {

// The transport panel: previous, start or pause, reset, next, GO, and the six buttons that add or take
// away time. The time buttons share a short busy period so that one press gives one change.
class TransportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasCurrentTimer READ hasCurrentTimer NOTIFY hasCurrentTimerChanged)
    // GO has a timer to start (the command table's rule).
    Q_PROPERTY(bool canGo READ canGo NOTIFY canGoChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool adjustmentsEnabled READ adjustmentsEnabled NOTIFY adjustmentsEnabledChanged)
    // The three follow running.
    Q_PROPERTY(QString playPauseIcon READ playPauseIcon NOTIFY playPauseIconChanged)
    Q_PROPERTY(QColor playPauseColor READ playPauseColor NOTIFY playPauseColorChanged)
    Q_PROPERTY(QString playPauseTip READ playPauseTip NOTIFY playPauseTipChanged)
public:
    static constexpr int adjustmentBusyMs = 200;

    explicit TransportViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool hasCurrentTimer() const { return _hasCurrentTimer; }
    [[nodiscard]] bool canGo() const { return _canGo; }
    [[nodiscard]] bool running() const { return _running; }
    [[nodiscard]] bool busy() const { return _busy; }
    [[nodiscard]] bool adjustmentsEnabled() const { return _hasCurrentTimer && !_busy; }
    [[nodiscard]] QString playPauseIcon() const;
    [[nodiscard]] QColor playPauseColor() const;
    [[nodiscard]] QString playPauseTip() const;

    // Each goes through the show's dispatcher, whose rules say when it changes nothing.
    Q_INVOKABLE void previous();
    // Pauses a running transport, starts a stopped one.
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void next();
    // GO: the next timer, started.
    Q_INVOKABLE void go();
    // The time buttons. Ignored while busy, without a current timer, or for an amount that is not
    // positive. The busy period starts with the press and ends 200 ms after the change.
    Q_INVOKABLE void addTime(qint64 ms);
    Q_INVOKABLE void subtractTime(qint64 ms);

signals:
    void hasCurrentTimerChanged();
    void canGoChanged();
    void runningChanged();
    void playPauseIconChanged();
    void playPauseColorChanged();
    void playPauseTipChanged();
    void busyChanged();
    void adjustmentsEnabledChanged();

private:
    void _onState(const models::RoomStatePtr &state);
    void _setBusy(bool busy);
    void _dispatch(models::ShowCommandKind kind);
    void _handleTimeAdjustment(models::ShowCommandKind kind, qint64 ms);

    providers::Container &_container;
    bool _hasCurrentTimer = false;
    bool _canGo = false;
    bool _running = false;
    bool _busy = false;
    // Owned here, so a panel that is gone never hears from it.
    QTimer _busyTimer;
};

} // namespace chronel::ui
