#pragma once

#include "ui/controller/countdown_ticker.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace chronel::models {
struct RoomState;
} // namespace chronel::models

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The large countdown of the current timer; past zero, when the show counts overtime, "+MM:SS" in
// red. Without a current timer it says so in grey ("Aucun timer", or "Aucun timer sélectionné" when
// the running order has some) rather than a red 00:00. Read afresh from the state and the clock at every
// change of the state and at the instant the running countdown next shows something else (a whole second
// passed, a colour band crossed): it flips when the displays do and costs nothing between.
class LiveTimerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    // No current timer: the text is a sentence, not a countdown.
    Q_PROPERTY(bool idle READ idle NOTIFY idleChanged)
public:
    explicit LiveTimerViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] QColor color() const { return _color; }
    [[nodiscard]] bool idle() const { return _idle; }

    // The stored remaining time when stopped, else max(0, remaining − (now − start)).
    [[nodiscard]] static std::int64_t _calculateRemainingMs(const models::RoomState &state,
                                                            std::int64_t nowMs);
    [[nodiscard]] static QString _formatTime(std::int64_t ms);
    [[nodiscard]] static QColor _getTimeColor(const models::RoomState &state, std::int64_t remainingMs);

    // Reads the state and the clock now, and arms the next flip.
    void refresh();
    [[nodiscard]] const CountdownTicker &ticker() const { return _ticker; }

signals:
    void textChanged();
    void colorChanged();
    void idleChanged();

private:
    providers::Container &_container;
    CountdownTicker _ticker;
    QString _text;
    QColor _color;
    bool _idle = false;
};

} // namespace chronel::ui
