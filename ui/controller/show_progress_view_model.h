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
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString elapsedTotalText READ elapsedTotalText NOTIFY elapsedTotalTextChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY fractionChanged)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY barColorChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY percentTextChanged)
    Q_PROPERTY(QString leftText READ leftText NOTIFY leftTextChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY hasCurrentChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionTextChanged)
public:
    explicit ShowProgressViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool visible() const { return _visible; }
    // "12:30 / 1:30:00"
    [[nodiscard]] QString elapsedTotalText() const { return _elapsedTotalText; }
    [[nodiscard]] double fraction() const { return _fraction; }
    [[nodiscard]] QColor barColor() const { return _barColor; }
    [[nodiscard]] QString percentText() const { return _percentText; }
    // "Reste: 20:00"
    [[nodiscard]] QString leftText() const { return _leftText; }
    [[nodiscard]] QString countText() const { return _countText; }
    [[nodiscard]] bool hasCurrent() const { return _hasCurrent; }
    // "Timer 2 / 5"
    [[nodiscard]] QString positionText() const { return _positionText; }

    // Reads the state and the clock now; every show change calls it, and the running countdown's
    // flips (the figures show whole seconds).
    void refresh();

signals:
    void visibleChanged();
    void elapsedTotalTextChanged();
    void fractionChanged();
    void barColorChanged();
    void percentTextChanged();
    void leftTextChanged();
    void countTextChanged();
    void hasCurrentChanged();
    void positionTextChanged();

private:
    providers::Container &_container;
    CountdownTicker _ticker;
    // The values last announced, each with its own NOTIFY.
    bool _visible = false;
    QString _elapsedTotalText;
    double _fraction = 0;
    QColor _barColor;
    QString _percentText;
    QString _leftText;
    QString _countText;
    bool _hasCurrent = false;
    QString _positionText;
};

} // namespace chronel::ui
