#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace chronel::models {
struct RoomState;
} // namespace chronel::models

namespace chronel::ui {

// Wakes its owner at the instant the running timer's countdown next shows something else, and only
// then: the window's digits flip when the displays' do, and nothing is redrawn in between.
class CountdownTicker : public QObject {
    Q_OBJECT
public:
    explicit CountdownTicker(QObject *parent = nullptr);

    // Arms the wake-up for the state as it stands at nowMs; a stopped or finished timer arms none.
    void rearm(const models::RoomState &state, std::int64_t nowMs);
    [[nodiscard]] bool isArmed() const { return _timer.isActive(); }
    [[nodiscard]] int armedForMs() const { return _timer.interval(); }

signals:
    void due();

private:
    QTimer _timer;
};

} // namespace chronel::ui
