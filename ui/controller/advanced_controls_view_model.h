#pragma once

#include "models/room_state.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The two switches of the show: automatic advance and blackout. They follow the show state, so a
// flag changed by another path shows at once.
class AdvancedControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoAdvance READ autoAdvance NOTIFY autoAdvanceChanged)
    Q_PROPERTY(bool blackout READ blackout NOTIFY blackoutChanged)
    // Each look follows its switch.
    Q_PROPERTY(QString autoAdvanceIcon READ autoAdvanceIcon NOTIFY autoAdvanceIconChanged)
    Q_PROPERTY(QColor autoAdvanceColor READ autoAdvanceColor NOTIFY autoAdvanceColorChanged)
    Q_PROPERTY(QString blackoutIcon READ blackoutIcon NOTIFY blackoutIconChanged)
    Q_PROPERTY(QColor blackoutColor READ blackoutColor NOTIFY blackoutColorChanged)
public:
    explicit AdvancedControlsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool autoAdvance() const { return _autoAdvance; }
    [[nodiscard]] bool blackout() const { return _blackout; }
    [[nodiscard]] QString autoAdvanceIcon() const;
    [[nodiscard]] QColor autoAdvanceColor() const;
    [[nodiscard]] QString blackoutIcon() const;
    [[nodiscard]] QColor blackoutColor() const;

    Q_INVOKABLE void setAutoAdvance(bool value);
    Q_INVOKABLE void setBlackout(bool value);

signals:
    void autoAdvanceChanged();
    void blackoutChanged();
    void autoAdvanceIconChanged();
    void autoAdvanceColorChanged();
    void blackoutIconChanged();
    void blackoutColorChanged();

private:
    void _onState(const models::RoomStatePtr &state);

    providers::Container &_container;
    bool _autoAdvance = false;
    bool _blackout = false;
};

} // namespace chronel::ui
