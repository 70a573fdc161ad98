#pragma once

#include "models/room_state.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// Where the show stands against its plan: the time of day, the projected end and the difference
// against the planned start, in local time, redrawn on each whole second of the clock and on every
// change of the show; and the two show settings behind them, set from the configuration page: the
// planned start and overtime ("Dépassement").
class ScheduleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString timeOfDay READ timeOfDay NOTIFY timeOfDayChanged)
    Q_PROPERTY(QString projectedEnd READ projectedEnd NOTIFY projectedEndChanged)
    Q_PROPERTY(QString planDifference READ planDifference NOTIFY planDifferenceChanged)
    Q_PROPERTY(bool late READ late NOTIFY lateChanged)
    Q_PROPERTY(QString plannedStart READ plannedStart NOTIFY plannedStartChanged)
    Q_PROPERTY(bool overtime READ overtime NOTIFY overtimeChanged)
    // Both follow overtime.
    Q_PROPERTY(QString overtimeIcon READ overtimeIcon NOTIFY overtimeIconChanged)
    Q_PROPERTY(QColor overtimeColor READ overtimeColor NOTIFY overtimeColorChanged)
    // "À l'heure": timers start by themselves at their fixed or planned start. The header shows it
    // while on, with the operator's way out ("Reprendre la main").
    Q_PROPERTY(bool onTheClock READ onTheClock NOTIFY onTheClockChanged)
public:
    explicit ScheduleViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString timeOfDay() const { return _timeOfDay; }
    [[nodiscard]] QString projectedEnd() const { return _projectedEnd; }
    [[nodiscard]] QString planDifference() const { return _planDifference; }
    [[nodiscard]] bool late() const { return _late; }
    [[nodiscard]] QString plannedStart() const { return _plannedStart; }
    [[nodiscard]] bool overtime() const { return _overtime; }
    [[nodiscard]] QString overtimeIcon() const;
    [[nodiscard]] QColor overtimeColor() const;

    // "HH:MM" sets the planned start, an empty text clears it; anything else changes nothing and
    // answers false.
    Q_INVOKABLE bool setPlannedStart(const QString &text);
    Q_INVOKABLE void setOvertime(bool value);
    [[nodiscard]] bool onTheClock() const { return _onTheClock; }
    Q_INVOKABLE void setOnTheClock(bool value);

    // Reads the state and the clock now.
    void refresh();

    // The offset of local time from UTC at that instant.
    [[nodiscard]] static std::int64_t localOffsetMs(std::int64_t instantMs);

signals:
    void timeOfDayChanged();
    void projectedEndChanged();
    void planDifferenceChanged();
    void lateChanged();
    void plannedStartChanged();
    void overtimeChanged();
    void overtimeIconChanged();
    void overtimeColorChanged();
    void onTheClockChanged();

private:
    void _armNextSecond(std::int64_t nowMs);

    providers::Container &_container;
    QTimer _nextSecond; // single shot, armed for the clock's next whole second
    QString _timeOfDay;
    QString _projectedEnd;
    QString _planDifference;
    bool _late = false;
    QString _plannedStart;
    bool _overtime = false;
    bool _onTheClock = false;
};

} // namespace chronel::ui
