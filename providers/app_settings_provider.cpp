/*
 * Keeps the application's settings in memory and in step with the preference store. The
 * constructor loads them once; after that each setter writes to the store first and then replaces
 * the whole state through _setState, which announces it. An exception on the way is caught and
 * logged in the setter itself, and when the write is what threw, the state stays as it was.
 * Loading is more tolerant for some keys than for others, as _loadSettings and _loadTimecode show.
 */
#include "providers/app_settings_provider.h"

#include "services/log.h"

#include <array>
#include <stdexcept>
#include <tuple>

namespace chronel::providers {

namespace {

// Each key is shared by the load and by the setter of its setting. Renaming one leaves the value
// saved under the old name unread, and the setting starts from its default.
const QString autoStartServerKey = QStringLiteral("auto_start_server");
const QString selectedNetworkInterfaceKey = QStringLiteral("selected_network_interface");
const QString timecodeNetworkInterfaceKey = QStringLiteral("timecode_network_interface");
const QString timecodeListeningKey = QStringLiteral("timecode_listening");
const QString timecodeArtNetKey = QStringLiteral("timecode_artnet");
const QString timecodeProDjLinkKey = QStringLiteral("timecode_prodjlink");
const QString timecodeRtpMidiKey = QStringLiteral("timecode_rtpmidi");
const QString timecodeLtcKey = QStringLiteral("timecode_ltc");
const QString timecodeAudioInputKey = QStringLiteral("timecode_audio_input");
const QString timecodeAudioChannelKey = QStringLiteral("timecode_audio_channel");
const QString timecodePriorityKey = QStringLiteral("timecode_priority");
const QString timecodeProDjLinkPlayerKey = QStringLiteral("timecode_prodjlink_player");
const QString timecodeProDjLinkRateKey = QStringLiteral("timecode_prodjlink_rate");
const QString serverPortKey = QStringLiteral("server_port");
const QString allowedHostNamesKey = QStringLiteral("allowed_host_names");
const QString serverPanelCollapsedKey = QStringLiteral("server_panel_collapsed");
const QString screensPanelCollapsedKey = QStringLiteral("screens_panel_collapsed");
const QString soundOutputKey = QStringLiteral("sound_output");

const char *boolText(bool value) {
    return value ? "true" : "false";
}

QString errorText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}

} // namespace

// The stateChanged sent by this load comes before anyone can have connected to the new object, so
// an owner has to read state() for the first settings.
AppSettingsNotifier::AppSettingsNotifier(QObject *parent) : QObject(parent) {
    _loadSettings();
}

// The member is replaced before the signal goes out, so a slot that asks for state() gets the same
// settings as the ones it was sent.
void AppSettingsNotifier::_setState(models::AppSettings state) {
    _state = std::move(state);
    emit stateChanged(_state);
}

void AppSettingsNotifier::_loadSettings() {
    // The four reads that follow have no handler of their own. If one throws, the outer handler
    // ends the whole load: the state keeps its defaults and no stateChanged is sent. The later
    // keys are read under their own handlers, so an unreadable one costs only its own setting.
    try {
        const bool autoStart = _store.readBool(autoStartServerKey).value_or(false);
        std::optional<std::string> selected = _store.readText(selectedNetworkInterfaceKey);
        std::optional<std::string> timecode = _store.readText(timecodeNetworkInterfaceKey);
        const bool timecodeListening = _store.readBool(timecodeListeningKey).value_or(false);
        std::optional<int> serverPort;
        try {
            serverPort = _store.readInt(serverPortKey);
            // A stored 0 or 70000 is no usable TCP port and counts as no port stored, the same
            // result as a missing or unreadable key.
            if (serverPort && (*serverPort < 1 || *serverPort > 65535)) {
                serverPort.reset();
            }
        } catch (const std::exception &error) {
            logLine(lcStorage(), QStringLiteral("Port du serveur enregistré illisible: ") + errorText(error));
        }
        // Declared outside its try block so that a failed read leaves it empty and the load goes
        // on.
        std::string allowedHostNames;
        try {
            allowedHostNames = _store.readText(allowedHostNamesKey).value_or("");
        } catch (const std::exception &error) {
            logLine(lcStorage(),
                    QStringLiteral("Noms d'hôte acceptés enregistrés illisibles: ") + errorText(error));
        }
        // A fold that cannot be read leaves its panel open and the other settings as read.
        const auto fold = [this](const QString &key) {
            try {
                return _store.readBool(key).value_or(false);
            } catch (const std::exception &error) {
                logLine(lcStorage(), QStringLiteral("Paramètre illisible ") + key + QStringLiteral(": ") +
                                         errorText(error));
                return false;
            }
        };
        const bool serverPanelCollapsed = fold(serverPanelCollapsedKey);
        const bool screensPanelCollapsed = fold(screensPanelCollapsedKey);
        // Only the listening state and the interface are known here. The other members start from
        // the defaults of TimeCodeSettings, which _loadTimecode then uses as fallbacks.
        models::TimeCodeSettings timecodeSettings =
            _loadTimecode({.listening = timecodeListening, .networkInterface = std::move(timecode)});
        std::string soundOutput;
        try {
            soundOutput = _store.readText(soundOutputKey).value_or("");
        } catch (const std::exception &error) {
            logLine(lcStorage(), QStringLiteral("Paramètre illisible ") + soundOutputKey +
                                     QStringLiteral(": ") + errorText(error));
        }
        logLine(lcStorage(), "AppSettings: Chargement des paramètres");
        logLine(lcStorage(), std::string("  - auto_start_server: ") + boolText(autoStart));
        // All settings are published in one go, so a partly loaded state is never seen. The moved
        // locals are spent after this call, which is why the line below logs from _state.
        _setState({.autoStartServer = autoStart,
                   .selectedNetworkInterface = std::move(selected),
                   .timecode = std::move(timecodeSettings),
                   .serverPort = serverPort,
                   .allowedHostNames = std::move(allowedHostNames),
                   .serverPanelCollapsed = serverPanelCollapsed,
                   .screensPanelCollapsed = screensPanelCollapsed,
                   .soundOutput = std::move(soundOutput)});
        logLine(lcStorage(), std::string("AppSettings: État final = autoStartServer: ") +
                                 boolText(_state.autoStartServer));
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors du chargement des paramètres: ") + errorText(error));
    }
}

// Settings kept by an older version lack these keys: each one absent or unreadable keeps its
// default, Art-Net alone.
models::TimeCodeSettings AppSettingsNotifier::_loadTimecode(models::TimeCodeSettings settings) const {
    // Runs one reader and turns an exception into an empty result of the same optional type. The
    // value_or at each call then covers an absent key and an unreadable one alike, and one bad key
    // does not stop the next.
    const auto read = [](const QString &key, auto reader) {
        try {
            return reader(key);
        } catch (const std::exception &error) {
            logLine(lcStorage(),
                    QStringLiteral("Paramètre illisible ") + key + QStringLiteral(": ") + errorText(error));
            return decltype(reader(key))();
        }
    };
    // The fallback is the value already in settings, so the default of each protocol is decided in
    // the model and not repeated here.
    const auto flag = [&](const QString &key, bool fallback) {
        return read(key, [this](const QString &k) { return _store.readBool(k); }).value_or(fallback);
    };
    settings.artNet = flag(timecodeArtNetKey, settings.artNet);
    settings.proDjLink = flag(timecodeProDjLinkKey, settings.proDjLink);
    settings.rtpMidi = flag(timecodeRtpMidiKey, settings.rtpMidi);
    settings.ltc = flag(timecodeLtcKey, settings.ltc);
    settings.audioInput =
        read(timecodeAudioInputKey, [this](const QString &k) { return _store.readText(k); }).value_or("");
    const int channel =
        read(timecodeAudioChannelKey, [this](const QString &k) { return _store.readInt(k); }).value_or(0);
    // Channels count from 0, so the last one accepted is maxAudioChannels - 1. A stored number
    // outside the range, negative ones included, becomes channel 0.
    settings.audioChannel = channel >= 0 && channel < models::maxAudioChannels ? channel : 0;
    const QString priority = QString::fromStdString(
        read(timecodePriorityKey, [this](const QString &k) { return _store.readText(k); }).value_or(""));
    // The order of the names is the priority, so it is kept. A stored " a,,b " yields "a" and "b":
    // the empty part is skipped and the spaces are trimmed before the name is looked up.
    for (const QString &name : priority.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::string text = name.trimmed().toStdString();
        // A name that matches no protocol is dropped without a log line, and the rest of the list
        // still counts.
        if (models::protocolOfName(text)) {
            settings.priority.push_back(text);
        }
    }
    const int player =
        read(timecodeProDjLinkPlayerKey, [this](const QString &k) { return _store.readInt(k); }).value_or(1);
    // Players count from 1, unlike the audio channels, so the upper bound is itself accepted.
    // Anything outside falls back to player 1.
    settings.proDjLinkPlayer = player >= 1 && player <= models::maxProDjLinkPlayer ? player : 1;
    // A text that frameRateOfText does not recognise leaves the rate that settings came in with.
    settings.proDjLinkRate =
        models::frameRateOfText(
            read(timecodeProDjLinkRateKey, [this](const QString &k) { return _store.readText(k); })
                .value_or(""))
            .value_or(settings.proDjLinkRate);
    return settings;
}

void AppSettingsNotifier::setTimecode(const models::TimeCodeSettings &value) {
    // A reference into _state, not a copy: it holds the old values only until _setState replaces
    // them, so every comparison has to come before that call.
    const models::TimeCodeSettings &before = _state.timecode;
    if (before == value) {
        return;
    }
    // The first write that throws ends the saving and leaves the state untouched. Calling again
    // with the same value then compares against the same old settings, so every changed key is
    // written again.
    try {
        if (before.listening != value.listening) {
            _store.writeBool(timecodeListeningKey, value.listening);
        }
        if (before.networkInterface != value.networkInterface) {
            _store.writeText(timecodeNetworkInterfaceKey, value.networkInterface);
        }
        // The tuples refer to the key constants instead of copying them, and pair each with its
        // old and new value. A further on/off protocol needs a row here, the array size raised and
        // a line in _loadTimecode.
        const std::array<std::tuple<const QString &, bool, bool>, 4> flags{{
            {timecodeArtNetKey, before.artNet, value.artNet},
            {timecodeProDjLinkKey, before.proDjLink, value.proDjLink},
            {timecodeRtpMidiKey, before.rtpMidi, value.rtpMidi},
            {timecodeLtcKey, before.ltc, value.ltc},
        }};
        for (const auto &[key, was, now] : flags) {
            if (was != now) {
                _store.writeBool(key, now);
            }
        }
        if (before.audioInput != value.audioInput) {
            // An empty input goes to the store as none, the counterpart of the load, where none
            // becomes an empty text.
            _store.writeText(timecodeAudioInputKey, value.audioInput.empty()
                                                        ? std::nullopt
                                                        : std::optional<std::string>(value.audioInput));
        }
        if (before.audioChannel != value.audioChannel) {
            _store.writeInt(timecodeAudioChannelKey, value.audioChannel);
        }
        if (before.priority != value.priority) {
            std::string names;
            for (const std::string &name : value.priority) {
                // The comma goes before every name but the first: "a" then "b" gives "a,b", the
                // form _loadTimecode splits. The parentheses matter, since without them the name
                // would be joined to the comma alone and the first name lost.
                names += (names.empty() ? "" : ",") + name;
            }
            _store.writeText(timecodePriorityKey,
                             names.empty() ? std::nullopt : std::optional<std::string>(names));
        }
        if (before.proDjLinkPlayer != value.proDjLinkPlayer) {
            _store.writeInt(timecodeProDjLinkPlayerKey, value.proDjLinkPlayer);
        }
        if (before.proDjLinkRate != value.proDjLinkRate) {
            _store.writeText(timecodeProDjLinkRateKey,
                             std::string(models::frameRateText(value.proDjLinkRate)));
        }
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                QStringLiteral("Erreur lors de la sauvegarde des paramètres timecode: ") + errorText(error));
        return;
    }
    // Reached only when every needed write has returned, so the new settings are announced once,
    // however many keys changed.
    _setState(_state.copyWith({.timecode = value}));
}

void AppSettingsNotifier::setAutoStartServer(bool value) {
    try {
        // There is no comparison with the present value, so setting the same value again still
        // writes it and sends stateChanged.
        logLine(lcStorage(), std::string("AppSettings: Sauvegarde auto_start_server = ") + boolText(value));
        _store.writeBool(autoStartServerKey, value);
        _setState(_state.copyWith({.autoStartServer = value}));
        logLine(lcStorage(), std::string("AppSettings: Sauvegardé avec succès, état = ") +
                                 boolText(_state.autoStartServer));
        // Reads the key back for the log alone. The state has already changed by now, and the
        // result of this read does not alter it.
        logLine(lcStorage(), std::string("AppSettings: Vérification = ") +
                                 boolText(_store.readBool(autoStartServerKey).value_or(false)));
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors de la sauvegarde du paramètre auto_start_server: ") +
                                 errorText(error));
    }
}

void AppSettingsNotifier::setSelectedNetworkInterface(const std::optional<std::string> &value) {
    _setInterface(selectedNetworkInterfaceKey, &models::AppSettings::selectedNetworkInterface, value,
                  QStringLiteral("Erreur lors de la sauvegarde de l'interface réseau: "));
}

// Does the work of _setInterface by hand, because the interface sits inside the timecode settings
// and InterfaceField can only point to a direct member of AppSettings.
void AppSettingsNotifier::setTimecodeNetworkInterface(const std::optional<std::string> &value) {
    try {
        _store.writeText(timecodeNetworkInterfaceKey, value);
        models::AppSettings next = _state;
        next.timecode.networkInterface = value;
        _setState(std::move(next));
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                QStringLiteral("Erreur lors de la sauvegarde de l'interface timecode: ") + errorText(error));
    }
}

// The key and the member must be the pair that _loadSettings reads together; nothing here checks
// that they match.
void AppSettingsNotifier::_setInterface(const QString &key, InterfaceField field,
                                        const std::optional<std::string> &value, const QString &errorPrefix) {
    try {
        _store.writeText(key, value);
        models::AppSettings next = _state;
        next.*field = value; // none clears it, which copyWith cannot do
        _setState(std::move(next));
    } catch (const std::exception &error) {
        logLine(lcStorage(), errorPrefix + errorText(error));
    }
}

void AppSettingsNotifier::setTimecodeListening(bool value) {
    try {
        _store.writeBool(timecodeListeningKey, value);
        // Works on a full copy so that the other timecode settings stay as they are when the
        // listening state changes.
        models::AppSettings next = _state;
        next.timecode.listening = value;
        _setState(std::move(next));
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors de la sauvegarde de l'état d'écoute timecode: ") +
                                 errorText(error));
    }
}

void AppSettingsNotifier::setServerPort(int port) {
    // The stored port is optional and an empty one equals no number, so the first port bound is
    // always written. Binding the same port at a later start writes nothing and sends no signal.
    if (_state.serverPort == port) {
        return;
    }
    try {
        _store.writeInt(serverPortKey, port);
        _setState(_state.copyWith({.serverPort = port}));
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                QStringLiteral("Erreur lors de la sauvegarde du port du serveur: ") + errorText(error));
    }
}

void AppSettingsNotifier::setAllowedHostNames(const std::string &names) {
    if (_state.allowedHostNames == names) {
        return;
    }
    try {
        // No names at all is saved as none, which _loadSettings reads as an empty text.
        _store.writeText(allowedHostNamesKey,
                         names.empty() ? std::nullopt : std::optional<std::string>(names));
        _setState(_state.copyWith({.allowedHostNames = names}));
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                QStringLiteral("Erreur lors de la sauvegarde des noms d'hôte acceptés: ") + errorText(error));
    }
}

void AppSettingsNotifier::setServerPanelCollapsed(bool value) {
    _setFlag(serverPanelCollapsedKey, &models::AppSettings::serverPanelCollapsed, value);
}

void AppSettingsNotifier::setScreensPanelCollapsed(bool value) {
    _setFlag(screensPanelCollapsedKey, &models::AppSettings::screensPanelCollapsed, value);
}

void AppSettingsNotifier::setSoundOutput(const std::string &id) {
    if (_state.soundOutput == id) {
        return;
    }
    try {
        // The empty id of the default output is saved as none, and the load turns none back into
        // an empty id.
        _store.writeText(soundOutputKey, id.empty() ? std::nullopt : std::optional<std::string>(id));
        _setState(_state.copyWith({.soundOutput = id}));
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors de la sauvegarde du paramètre ") + soundOutputKey +
                                 QStringLiteral(": ") + errorText(error));
    }
}

// Shared by the two panel folds. The early return spares a write and a stateChanged when the panel
// already stands as asked; otherwise the member named by the pointer changes in a copy, and only
// after the write.
void AppSettingsNotifier::_setFlag(const QString &key, FlagField field, bool value) {
    if (_state.*field == value) {
        return;
    }
    try {
        _store.writeBool(key, value);
        models::AppSettings next = _state;
        next.*field = value;
        _setState(std::move(next));
    } catch (const std::exception &error) {
        logLine(lcStorage(), QStringLiteral("Erreur lors de la sauvegarde du paramètre ") + key +
                                 QStringLiteral(": ") + errorText(error));
    }
}

} // namespace chronel::providers
