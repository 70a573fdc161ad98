#pragma once

#include "models/room_state.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// "Ensuite": the timer that GO would start (the one after the current, the first when none is
// current), for the operator's eyes: its title, and its speaker, duration and planned start on one
// line ("Sophie Bernard · 30:00 · début prévu 14:55"). On the last timer the title says so and the
// line is empty; without timers nothing is shown.
class NextTimerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY hasNextChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString details READ details NOTIFY detailsChanged)
public:
    explicit NextTimerViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool shown() const { return _shown; }
    [[nodiscard]] bool hasNext() const { return _hasNext; }
    [[nodiscard]] QString title() const { return _title; }
    [[nodiscard]] QString details() const { return _details; }

signals:
    void shownChanged();
    void hasNextChanged();
    void titleChanged();
    void detailsChanged();

private:
    void _onState(const models::RoomStatePtr &state);

    bool _shown = false;
    bool _hasNext = false;
    QString _title;
    QString _details;
};

} // namespace chronel::ui
