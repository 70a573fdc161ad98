/*
 * Mirrors the show's chime settings and this machine's sound output for the panel. The setters
 * write to the providers and leave the members alone; the new values come back through the
 * stateChanged signals to _readSounds and _readOutput, which signal just what differs. The chimes
 * belong to the room state and the output to the application settings, so the two travel
 * separately.
 */
#include "ui/configuration/sounds/sounds_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/chime_player.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/sound/chime_output.h"
#include "ui/common/notified_value.h"
#include "ui/common/view_model_support.h"

#include <algorithm>

namespace chronel::ui {

SoundsViewModel::SoundsViewModel(QObject *parent) : QObject(parent), _container(programContainer()) {
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            &SoundsViewModel::_readSounds);
    connect(&_container.appSettingsProvider(), &providers::AppSettingsNotifier::stateChanged, this,
            &SoundsViewModel::_readOutput);
    _readSounds();
    refreshOutputs();
}

// Changes one flag in a copy of the current sounds and sends the whole set back, so the other
// chimes and the volume keep their values. An unknown moment leaves the pointer null and nothing
// is sent.
void SoundsViewModel::setChime(const QString &moment, bool on) {
    models::ShowSounds sounds = _container.roomStateProvider().state()->sounds;
    bool *flag = moment == QLatin1String("warning")           ? &sounds.warning
                 : moment == QLatin1String("danger")          ? &sounds.danger
                 : moment == QLatin1String("zero")            ? &sounds.zero
                 : moment == QLatin1String("overtime_minute") ? &sounds.overtimeMinute
                                                              : nullptr;
    if (flag != nullptr) {
        *flag = on;
        _container.roomStateProvider().updateSettings({.sounds = sounds});
    }
}

void SoundsViewModel::setVolume(double volume) {
    models::ShowSounds sounds = _container.roomStateProvider().state()->sounds;
    // Kept between 0 and 1: a request for 1.4 is stored as 1.0.
    sounds.volume = std::clamp(volume, 0.0, 1.0);
    _container.roomStateProvider().updateSettings({.sounds = sounds});
}

void SoundsViewModel::chooseOutput(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < _outputIds.size()) {
        _container.appSettingsProvider().setSoundOutput(
            _outputIds[static_cast<std::size_t>(index)].toStdString());
    }
}

// Fills the ids and the names in step, the default output at position 0, so an index from the list
// finds its id in chooseOutput.
void SoundsViewModel::refreshOutputs() {
    _outputIds = {QByteArray()};
    QStringList names = {QStringLiteral("Sortie par défaut")};
    for (const services::SoundOutputDevice &device : services::ChimeOutput::devices()) {
        _outputIds.push_back(device.id);
        names << device.name;
    }
    if (assignIfChanged(_outputNames, names)) {
        emit outputsChanged();
    }
    // Needed even when the names are unchanged, because the ids behind them may have moved. It
    // comes after outputsChanged, so the view has the new list before the new index.
    _readOutput();
}

void SoundsViewModel::test() {
    _container.chimePlayerProvider().test();
}

void SoundsViewModel::_readSounds() {
    const models::ShowSounds &sounds = _container.roomStateProvider().state()->sounds;
    if (assignIfChanged(_sounds.warning, sounds.warning)) {
        emit warningChanged();
    }
    if (assignIfChanged(_sounds.danger, sounds.danger)) {
        emit dangerChanged();
    }
    if (assignIfChanged(_sounds.zero, sounds.zero)) {
        emit zeroChanged();
    }
    if (assignIfChanged(_sounds.overtimeMinute, sounds.overtimeMinute)) {
        emit overtimeMinuteChanged();
    }
    if (assignIfChanged(_sounds.volume, sounds.volume)) {
        emit volumeChanged();
    }
}

// Falls back to index 0, the default output, when the saved device is not listed; the setting
// itself is not rewritten, so the device is selected again once a refresh finds it. With two
// devices listed and the second one saved, the index is 2.
void SoundsViewModel::_readOutput() {
    const QByteArray chosen = QByteArray::fromStdString(_container.appSettingsProvider().state().soundOutput);
    int index = 0;
    for (std::size_t i = 0; i < _outputIds.size(); ++i) {
        if (_outputIds[i] == chosen) {
            index = static_cast<int>(i);
        }
    }
    if (assignIfChanged(_outputIndex, index)) {
        emit outputIndexChanged();
    }
}

} // namespace chronel::ui
