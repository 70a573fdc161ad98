#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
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
// red. It does not follow the engine's notifications: ten
// times a second it reads the state afresh and computes the live time from the clock, so the
// digits move while the state stays the same and any change shows within 100 ms.
class LiveTimerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QColor color READ color NOTIFY changed)
public:
    static constexpr int refreshMs = 100;

    explicit LiveTimerViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return _text; }
    [[nodiscard]] QColor color() const { return _color; }

    // The stored remaining time when stopped, else max(0, remaining − (now − start)).
    [[nodiscard]] static std::int64_t _calculateRemainingMs(const models::RoomState &state,
                                                            std::int64_t nowMs);
    [[nodiscard]] static QString _formatTime(std::int64_t ms);
    [[nodiscard]] static QColor _getTimeColor(const models::RoomState &state, std::int64_t remainingMs);

    // Reads the state and the clock now; the periodic timer calls it.
    void refresh();

signals:
    void changed();

private:
    providers::Container &_container;
    QTimer _timer;
    QString _text;
    QColor _color;
};

} // namespace chronel::ui
