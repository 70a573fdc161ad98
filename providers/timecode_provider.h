#pragma once

#include "models/timecode_settings.h"
#include "models/timer_rules.h"
#include "services/timecode/ltc_audio_input.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::services {
class TimeCodeIngestor;
} // namespace chronel::services

namespace chronel::providers {

class AppSettingsNotifier;
class Container;
class RoomStateNotifier;

// The timecode listeners as the operator set them, for the window, the API and the command line
// alike: every change is stored in the application settings and applied to the shared ingestor at
// once (listeners running with other choices are started anew, the sources' order is the
// ingestor's at once). Lives on the main thread.
class TimeCodeNotifier : public QObject {
    Q_OBJECT
public:
    using AudioInputs = std::function<std::vector<services::LtcAudioInput::Device>()>;
    // Not owned; they must outlive the notifier. The audio inputs are read to check a channel.
    TimeCodeNotifier(AppSettingsNotifier &settings, services::TimeCodeIngestor &ingestor,
                     AudioInputs audioInputs = services::LtcAudioInput::devices, QObject *parent = nullptr);

    [[nodiscard]] const models::TimeCodeSettings &settings() const;
    [[nodiscard]] models::TimeCodeStatus status() const;
    // Stores the settings and applies them. Refused, with nothing changed, when the LTC channel is
    // not one of the chosen input's.
    std::optional<models::FieldFault> apply(const models::TimeCodeSettings &next);
    void setListening(bool on);
    // Hands the stored choices to the ingestor for its next start, without starting it.
    void configureIngestor();

signals:
    // The settings, what runs or the sources heard changed.
    void changed();

private:
    [[nodiscard]] static std::vector<models::TimeCodeType>
    _priorityOf(const models::TimeCodeSettings &settings);

    AppSettingsNotifier &_settings;
    services::TimeCodeIngestor &_ingestor;
    AudioInputs _audioInputs;
};

// The engine's side of the timecode ingest. Subscribes the engine to the shared ingestor
// (timeCodeIngestorProvider) so that every signal received is stored in the show state, then
// starts listening with the stored choices when the application settings ask for it. A lost signal
// is taken out of the show state. A failure is logged and leaves the engine without timecode.
// Returns the subscriptions, which the engine owns and cancels on dispose; none when the ingestor
// could not be reached.
std::vector<QMetaObject::Connection> listenToTimecode(Container &container, RoomStateNotifier &engine);

} // namespace chronel::providers
