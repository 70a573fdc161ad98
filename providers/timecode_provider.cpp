/*
 * Keeps the stored timecode settings and the running ingestor in step. A change goes through
 * apply, which checks it, stores it, then hands it to the ingestor and restarts the listeners only
 * when they run with other choices; setListening takes the same path. At startup listenToTimecode
 * connects the ingestor's signals to the engine and starts listening if the stored settings ask
 * for it. In both places configureIngestor comes before startListening, so that a start uses the
 * stored choices.
 */
#include "providers/timecode_provider.h"

#include "models/app_settings.h"
#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/log.h"
#include "services/timecode/timecode_ingestor.h"

#include <algorithm>
#include <exception>
#include <string>

namespace chronel::providers {

namespace {
std::string boolText(bool value) {
    return value ? "true" : "false";
}
} // namespace

// In the body the parameter settings hides the method of the same name, hence this->settings().
TimeCodeNotifier::TimeCodeNotifier(AppSettingsNotifier &settings, services::TimeCodeIngestor &ingestor,
                                   AudioInputs audioInputs, QObject *parent)
    : QObject(parent), _settings(settings), _ingestor(ingestor), _audioInputs(std::move(audioInputs)) {
    // The order and the player take effect at once, listening or not.
    _ingestor.setSourcePriority(_priorityOf(this->settings()));
    _ingestor.configureProDjLink(
        {.player = this->settings().proDjLinkPlayer, .rate = this->settings().proDjLinkRate});
    connect(&_ingestor, &services::TimeCodeIngestor::sourcesChanged, this, &TimeCodeNotifier::changed);
}

const models::TimeCodeSettings &TimeCodeNotifier::settings() const {
    return _settings.state().timecode;
}

models::TimeCodeStatus TimeCodeNotifier::status() const {
    return {.settings = settings(), .source = _ingestor.sourceInUse(), .present = _ingestor.sourcesPresent()};
}

// Names that protocolOfName does not know are skipped, so the order can be shorter than the stored
// list, or empty.
std::vector<models::TimeCodeType> TimeCodeNotifier::_priorityOf(const models::TimeCodeSettings &settings) {
    std::vector<models::TimeCodeType> order;
    for (const std::string &name : settings.priority) {
        if (const std::optional<models::TimeCodeType> type = models::protocolOfName(name)) {
            order.push_back(*type);
        }
    }
    return order;
}

void TimeCodeNotifier::configureIngestor() {
    const models::TimeCodeSettings &chosen = settings();
    _ingestor.configureProtocols(chosen.artNet,
                                 QString::fromStdString(chosen.networkInterface.value_or("any")),
                                 chosen.proDjLink, chosen.rtpMidi);
    _ingestor.configureLtc(chosen.ltc, QByteArray::fromStdString(chosen.audioInput), chosen.audioChannel);
}

std::optional<models::FieldFault> TimeCodeNotifier::apply(const models::TimeCodeSettings &next) {
    // A copy, not a reference: settings() refers to the stored state, which setTimecode replaces
    // below, and the comparisons that follow need the old values.
    const models::TimeCodeSettings before = settings();
    const bool inputChanged =
        next.audioInput != before.audioInput || next.audioChannel != before.audioChannel;
    // The channel is checked only when LTC is on and the input or channel changes, so an unrelated
    // edit is not refused over a choice stored earlier. An empty _audioInputs skips the check.
    if (next.ltc && inputChanged && _audioInputs) {
        const std::vector<services::LtcAudioInput::Device> inputs = _audioInputs();
        const auto found = std::find_if(inputs.begin(), inputs.end(), [&](const auto &device) {
            return device.id.toStdString() == next.audioInput;
        });
        // An input that is not there now (unplugged) is kept for when it comes back.
        if (found != inputs.end() && next.audioChannel >= found->channels) {
            // Channels count from 0 in the settings and from 1 in the message: on an input with 2
            // channels, 0 and 1 pass, while 2 is refused with "expected a channel from 1 to 2".
            return models::FieldFault{"audio_channel",
                                      "expected a channel from 1 to " + std::to_string(found->channels)};
        }
    }
    _settings.setTimecode(next);
    const models::TimeCodeSettings &now = settings();
    if (now.priority != before.priority) {
        _ingestor.setSourcePriority(_priorityOf(now));
    }
    _ingestor.configureProDjLink({.player = now.proDjLinkPlayer, .rate = now.proDjLinkRate});
    // The next position packet is read with the new choice: no listener to restart for it.
    models::TimeCodeSettings runs = now;
    // The fields that need no restart get their old values back, so any difference left between
    // runs and before calls for one. Changing only proDjLinkRate leaves the listeners running;
    // switching ltc restarts them.
    runs.listening = before.listening;
    runs.proDjLinkPlayer = before.proDjLinkPlayer;
    runs.proDjLinkRate = before.proDjLinkRate;
    const bool restart = _ingestor.isListening() && !(runs == before);
    // A restart is this stop followed by the start below, which runs because isListening() is then
    // false. When listening was switched off, only the stop happens.
    if (_ingestor.isListening() && (!now.listening || restart)) {
        _ingestor.stopListening();
    }
    if (now.listening && !_ingestor.isListening()) {
        configureIngestor();
        _ingestor.startListening();
    }
    emit changed();
    return std::nullopt;
}

void TimeCodeNotifier::setListening(bool on) {
    // The audio input and channel stay as stored, so apply skips its channel check and cannot
    // refuse; that is why its result can be dropped.
    models::TimeCodeSettings next = settings();
    next.listening = on;
    (void)apply(next);
}

std::vector<QMetaObject::Connection> listenToTimecode(Container &container, RoomStateNotifier &engine) {
    logLine(lcTimecode(), "RoomStateProvider: Initialisation de l'écoute du timecode...");
    // Declared outside the try, so that connections made before a failure are still returned and
    // can be cancelled by the engine.
    std::vector<QMetaObject::Connection> subscriptions;
    // C++ exceptions carry no stack trace: the step that failed stands in for it.
    const char *step = "lecture de timeCodeIngestorProvider";
    try {
        services::TimeCodeIngestor &ingestor = container.timeCodeIngestorProvider();
        logLine(lcTimecode(), "RoomStateProvider: timeCodeIngestorProvider obtenu, isListening=" +
                                  boolText(ingestor.isListening()));

        step = "abonnement au stream";
        // Connected before any start below, so the first signals are not missed. The engine is the
        // context object: Qt drops the connection when it is destroyed.
        subscriptions.push_back(QObject::connect(
            &ingestor, &services::TimeCodeIngestor::timeCodeStream, &engine,
            [&engine](const models::TimeCodeSignal &signal) {
                // Asked before updateTimecode, while the state still holds the previous timecode;
                // afterwards there would be nothing older to compare with.
                if (models::startsNewSource(engine.state()->timecode, signal)) {
                    logLine(lcTimecode(), "RoomStateProvider: ✅ Timecode reçu depuis stream: " + signal.tc);
                }
                engine.updateTimecode(signal);
            }));
        subscriptions.push_back(QObject::connect(&ingestor, &services::TimeCodeIngestor::signalLost, &engine,
                                                 [&engine] { engine.clearTimecode(); }));
        logLine(lcTimecode(), "RoomStateProvider: Abonnement au stream créé avec succès");

        step = "lecture des paramètres";
        const models::AppSettings settings = container.appSettingsProvider().state();
        if (ingestor.isListening() || !settings.timecode.listening) {
            // Both reasons for not starting share this line: with timecodeListening=true it means
            // that the ingestor was already listening.
            logLine(lcTimecode(),
                    "RoomStateProvider: ℹ️ Écoute non démarrée automatiquement (timecodeListening=" +
                        boolText(settings.timecode.listening) + ")");
            return subscriptions;
        }

        step = "démarrage automatique";
        logLine(lcTimecode(), "RoomStateProvider: 🚀 Démarrage automatique de l'écoute du timecode...");
        container.timeCodeProvider().configureIngestor();
        ingestor.startListening();
        logLine(lcTimecode(),
                "RoomStateProvider: ✅ Écoute démarrée, isListening=" + boolText(ingestor.isListening()));
    } catch (const std::exception &error) {
        logLine(lcTimecode(),
                std::string("RoomStateProvider: ❌ ERREUR lors de l'écoute du timecode: ") + error.what());
        logLine(lcTimecode(), std::string("Stack: RoomStateNotifier::_listenToTimecode, étape: ") + step);
    }
    return subscriptions;
}

} // namespace chronel::providers
