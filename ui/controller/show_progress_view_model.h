#pragma once

#include "models/display/show_progress.h"
#include "ui/controller/countdown_ticker.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The show's progress: elapsed and total time of the running order, the bar, the time left and the
// current timer's place. Recomputed from the list on every change of the show and, from the clock,
// at each flip of the running countdown, so the figures move while the state stays the same.
class ShowProgressViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString elapsedTotalText READ elapsedTotalText NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString leftText READ leftText NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString positionText READ positionText NOTIFY changed)
public:
    explicit ShowProgressViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool visible() const { return _progress.visible; }
    // "12:30 / 1:30:00"
    [[nodiscard]] QString elapsedTotalText() const;
    [[nodiscard]] double fraction() const { return _progress.fraction; }
    [[nodiscard]] QColor barColor() const;
    [[nodiscard]] QString percentText() const;
    // "Reste: 20:00"
    [[nodiscard]] QString leftText() const;
    [[nodiscard]] QString countText() const;
    [[nodiscard]] bool hasCurrent() const { return _progress.hasCurrent; }
    // "Timer 2 / 5"
    [[nodiscard]] QString positionText() const;

    // Reads the state and the clock now; every show change calls it, and the running countdown's
    // flips (the figures show whole seconds).
    void refresh();

signals:
    void changed();

private:
    providers::Container &_container;
    CountdownTicker _ticker;
    models::ShowProgress _progress;
};

} // namespace chronel::ui
