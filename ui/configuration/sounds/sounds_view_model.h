#pragma once

#include "models/sound/show_sounds.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The "Sons" panel: the show's chimes on or off, their volume, this machine's output for them and
// the "Tester" button.
class SoundsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool warning READ warning NOTIFY warningChanged)
    Q_PROPERTY(bool danger READ danger NOTIFY dangerChanged)
    Q_PROPERTY(bool zero READ zero NOTIFY zeroChanged)
    Q_PROPERTY(bool overtimeMinute READ overtimeMinute NOTIFY overtimeMinuteChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    // "Sortie par défaut" first, then the system's outputs by name.
    Q_PROPERTY(QStringList outputs READ outputs NOTIFY outputsChanged)
    Q_PROPERTY(int outputIndex READ outputIndex NOTIFY outputIndexChanged)
public:
    explicit SoundsViewModel(QObject *parent = nullptr);

    [[nodiscard]] bool warning() const { return _sounds.warning; }
    [[nodiscard]] bool danger() const { return _sounds.danger; }
    [[nodiscard]] bool zero() const { return _sounds.zero; }
    [[nodiscard]] bool overtimeMinute() const { return _sounds.overtimeMinute; }
    [[nodiscard]] double volume() const { return _sounds.volume; }
    [[nodiscard]] QStringList outputs() const { return _outputNames; }
    [[nodiscard]] int outputIndex() const { return _outputIndex; }

    // moment: "warning", "danger", "zero" or "overtime_minute".
    Q_INVOKABLE void setChime(const QString &moment, bool on);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void chooseOutput(int index);
    // Looks at the system's outputs again.
    Q_INVOKABLE void refreshOutputs();
    Q_INVOKABLE void test();

signals:
    void warningChanged();
    void dangerChanged();
    void zeroChanged();
    void overtimeMinuteChanged();
    void volumeChanged();
    void outputsChanged();
    void outputIndexChanged();

private:
    void _readSounds();
    void _readOutput();

    providers::Container &_container;
    models::ShowSounds _sounds;
    std::vector<QByteArray> _outputIds; // beside _outputNames, the default's empty
    QStringList _outputNames;
    int _outputIndex{};
};

} // namespace chronel::ui
