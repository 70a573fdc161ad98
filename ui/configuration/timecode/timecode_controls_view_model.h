#pragma once

#include "models/timecode_settings.h"
#include "models/timecode_signal.h"
#include "services/network/network_interface_info.h"
#include "services/network/network_interfaces.h"
#include "services/timecode/ltc_audio_input.h"
#include "ui/common/property_announcer.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The timecode listeners: start and stop, the protocols, the interface and the LTC input, and the
// last signal received while the panel exists. Every choice is the stored one (providers/
// timecode_provider.h), changed through the command dispatcher as the API changes it, so the panel
// shows what runs whenever it is made.
class TimeCodeControlsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY buttonTextChanged)
    Q_PROPERTY(QString buttonIcon READ buttonIcon NOTIFY buttonIconChanged)
    Q_PROPERTY(QColor buttonColor READ buttonColor NOTIFY buttonColorChanged)
    Q_PROPERTY(bool artNet READ artNet WRITE setArtNet NOTIFY artNetChanged)
    Q_PROPERTY(bool proDjLink READ proDjLink WRITE setProDjLink NOTIFY proDjLinkChanged)
    Q_PROPERTY(bool rtpMidi READ rtpMidi WRITE setRtpMidi NOTIFY rtpMidiChanged)
    Q_PROPERTY(bool ltc READ ltc WRITE setLtc NOTIFY ltcChanged)
    // The audio inputs, [{label, id}], read when LTC is first switched on; the chosen one and its channel.
    Q_PROPERTY(QVariantList audioInputs READ audioInputs NOTIFY audioInputsChanged)
    Q_PROPERTY(int audioInputIndex READ audioInputIndex NOTIFY audioInputIndexChanged)
    Q_PROPERTY(QString audioInputText READ audioInputText NOTIFY audioInputTextChanged)
    Q_PROPERTY(QStringList channelChoices READ channelChoices NOTIFY channelChoicesChanged)
    Q_PROPERTY(int channelIndex READ channelIndex NOTIFY channelIndexChanged)
    // While listening for LTC: the rate read from the audio and the input's level.
    Q_PROPERTY(bool showsLtc READ showsLtc NOTIFY showsLtcChanged)
    Q_PROPERTY(QString ltcRateText READ ltcRateText NOTIFY ltcRateTextChanged)
    Q_PROPERTY(double ltcLevel READ ltcLevel NOTIFY ltcLevelChanged)
    Q_PROPERTY(QString ltcLevelText READ ltcLevelText NOTIFY ltcLevelTextChanged)
    Q_PROPERTY(QString protocolCountText READ protocolCountText NOTIFY protocolCountTextChanged)
    Q_PROPERTY(QStringList activeProtocolLines READ activeProtocolLines NOTIFY activeProtocolLinesChanged)
    // [{label, address}] in the order of the drop-down.
    Q_PROPERTY(QVariantList interfaces READ interfaces NOTIFY interfacesChanged)
    Q_PROPERTY(int interfaceIndex READ interfaceIndex NOTIFY interfaceIndexChanged)
    Q_PROPERTY(QString interfaceDisplayText READ interfaceDisplayText NOTIFY interfaceDisplayTextChanged)
    // The selected address, or "Toutes" when none is selected.
    Q_PROPERTY(QString interfaceText READ interfaceText NOTIFY interfaceTextChanged)
    // The orange box shown while listening and before any signal: its title and what is open.
    Q_PROPERTY(QString diagnosticTitle READ diagnosticTitle NOTIFY diagnosticTitleChanged)
    Q_PROPERTY(QStringList diagnosticLines READ diagnosticLines NOTIFY diagnosticLinesChanged)
    // Under the active protocols: "Interface: " and the address, or "Toutes".
    Q_PROPERTY(QString interfaceLine READ interfaceLine NOTIFY interfaceLineChanged)
    Q_PROPERTY(bool hasSignal READ hasSignal NOTIFY hasSignalChanged)
    Q_PROPERTY(QStringList signalLines READ signalLines NOTIFY signalLinesChanged)
    // The last signal stopped: its lines stay, under "Signal perdu", until a new one comes.
    Q_PROPERTY(bool signalLost READ signalLost NOTIFY signalLostChanged)
    // While listening for RTP-MIDI: who the network MIDI session is open with.
    Q_PROPERTY(bool showsSession READ showsSession NOTIFY showsSessionChanged)
    Q_PROPERTY(QString sessionLine READ sessionLine NOTIFY sessionLineChanged)
    // While listening: "Source utilisée: …" and "Sources présentes: …", as the ingestor chose them.
    Q_PROPERTY(QStringList sourceLines READ sourceLines NOTIFY sourceLinesChanged)
    // The sources in the order they are taken, highest first, each "1. Art-Net" and so on.
    Q_PROPERTY(QStringList priorityLines READ priorityLines NOTIFY priorityLinesChanged)
    // The player whose position Pro DJ Link gives (1 to 6), and the rate it is counted at.
    Q_PROPERTY(int djLinkPlayer READ djLinkPlayer NOTIFY djLinkPlayerChanged)
    Q_PROPERTY(QStringList djLinkRateChoices READ djLinkRateChoices CONSTANT)
    Q_PROPERTY(int djLinkRateIndex READ djLinkRateIndex NOTIFY djLinkRateIndexChanged)
public:
    explicit TimeCodeControlsViewModel(QObject *parent = nullptr);
    using AudioInputs = std::function<std::vector<services::LtcAudioInput::Device>()>;
    // For tests: the interfaces and audio inputs of a made-up machine.
    TimeCodeControlsViewModel(services::InterfaceEnumerator enumerate, QObject *parent,
                              AudioInputs audioInputs = services::LtcAudioInput::devices);
    ~TimeCodeControlsViewModel() override;

    [[nodiscard]] bool listening() const;
    [[nodiscard]] QString buttonText() const;
    [[nodiscard]] QString buttonIcon() const;
    [[nodiscard]] QColor buttonColor() const;

    [[nodiscard]] bool artNet() const { return settings().artNet; }
    [[nodiscard]] bool proDjLink() const { return settings().proDjLink; }
    [[nodiscard]] bool rtpMidi() const { return settings().rtpMidi; }
    void setArtNet(bool on);
    void setProDjLink(bool on);
    void setRtpMidi(bool on);
    [[nodiscard]] bool ltc() const { return settings().ltc; }
    void setLtc(bool on);
    [[nodiscard]] QVariantList audioInputs() const;
    [[nodiscard]] int audioInputIndex() const;
    // The chosen input's name, or "Aucune entrée audio".
    [[nodiscard]] QString audioInputText() const;
    [[nodiscard]] QStringList channelChoices() const;
    [[nodiscard]] int channelIndex() const { return settings().audioChannel; }
    Q_INVOKABLE void chooseAudioInput(int index);
    Q_INVOKABLE void chooseChannel(int index);
    // What runs, not the panel's choices: a panel made while LTC is read shows it too.
    [[nodiscard]] bool showsLtc() const;
    [[nodiscard]] QString ltcRateText() const;
    // 0 at −60 dBFS and below, 1 at full scale.
    [[nodiscard]] double ltcLevel() const;
    [[nodiscard]] QString ltcLevelText() const;
    [[nodiscard]] QString protocolCountText() const;
    [[nodiscard]] QStringList activeProtocolLines() const;

    [[nodiscard]] QVariantList interfaces() const;
    [[nodiscard]] int interfaceIndex() const;
    [[nodiscard]] QString interfaceDisplayText() const;
    [[nodiscard]] QString interfaceText() const;
    [[nodiscard]] QString diagnosticTitle() const;
    [[nodiscard]] QStringList diagnosticLines() const;
    [[nodiscard]] QString interfaceLine() const { return QStringLiteral("Interface: ") + interfaceText(); }
    // The stored address; none for every interface.
    [[nodiscard]] std::optional<QString> selectedInterface() const;

    [[nodiscard]] bool hasSignal() const { return _lastSignal.has_value(); }
    [[nodiscard]] QStringList signalLines() const;
    [[nodiscard]] bool signalLost() const { return _signalLost; }
    [[nodiscard]] bool showsSession() const { return listening() && rtpMidi(); }
    [[nodiscard]] QString sessionLine() const;
    [[nodiscard]] QStringList sourceLines() const;
    [[nodiscard]] QStringList priorityLines() const;
    // Moves the source at that place of the priority one place up; the first stays first.
    Q_INVOKABLE void raiseSource(int index);
    [[nodiscard]] int djLinkPlayer() const;
    [[nodiscard]] QStringList djLinkRateChoices() const;
    [[nodiscard]] int djLinkRateIndex() const;
    Q_INVOKABLE void chooseDjLinkPlayer(int player);
    Q_INVOKABLE void chooseDjLinkRate(int index);

    // What the operator reads of a source: its protocol, and for Pro DJ Link the player.
    [[nodiscard]] static QString sourceLabel(models::TimeCodeType type, int djLinkPlayer);
    // The two lines of the sources: the one in use and those present, in priority order.
    [[nodiscard]] static QStringList sourceLines(std::optional<models::TimeCodeType> inUse,
                                                 const std::vector<models::TimeCodeType> &present,
                                                 int djLinkPlayer);

    // "1 protocole sélectionné", "2 protocoles sélectionnés", "0 protocole sélectionné".
    [[nodiscard]] static QString protocolCountText(int count);
    // The six lines of "Dernier signal reçu:", the time in the machine's local time.
    [[nodiscard]] static QStringList signalLines(const models::TimeCodeSignal &signal);

    // Stops the listeners, or configures them with the panel's choices and starts them.
    Q_INVOKABLE void toggleListening();
    // An address, or "any" for every interface; running listeners start anew on it.
    Q_INVOKABLE void chooseInterface(const QString &address);

signals:
    void interfacesChanged();
    void listeningChanged();
    void buttonTextChanged();
    void buttonIconChanged();
    void buttonColorChanged();
    void artNetChanged();
    void proDjLinkChanged();
    void rtpMidiChanged();
    void ltcChanged();
    void audioInputsChanged();
    void audioInputIndexChanged();
    void audioInputTextChanged();
    void channelChoicesChanged();
    void channelIndexChanged();
    void showsLtcChanged();
    void ltcRateTextChanged();
    void ltcLevelChanged();
    void ltcLevelTextChanged();
    void protocolCountTextChanged();
    void activeProtocolLinesChanged();
    void interfaceIndexChanged();
    void interfaceDisplayTextChanged();
    void interfaceTextChanged();
    void diagnosticTitleChanged();
    void diagnosticLinesChanged();
    void interfaceLineChanged();
    void hasSignalChanged();
    void signalLinesChanged();
    void signalLostChanged();
    void showsSessionChanged();
    void sessionLineChanged();
    void sourceLinesChanged();
    void priorityLinesChanged();
    void djLinkPlayerChanged();
    void djLinkRateIndexChanged();

private:
    void _onSignal(const models::TimeCodeSignal &signal);
    void _onSignalLost();
    void _loadInterfaces(const services::InterfaceEnumerator &enumerate);
    void _setProtocol(bool models::TimeCodeSettings::*choice, bool on);
    void _readAudioInputs();
    void _onSettingsChanged();
    [[nodiscard]] const models::TimeCodeSettings &settings() const;
    void _apply(const models::TimeCodeSettings &next);

    providers::Container &_container;
    AudioInputs _audioInputSource;
    std::optional<std::vector<services::LtcAudioInput::Device>> _audioInputs; // read on first use
    std::vector<services::NetworkInterfaceInfo> _interfaces;
    std::optional<models::TimeCodeSignal> _lastSignal;
    bool _signalLost = false;
    // What follows each timecode frame apart, so that a frame reads only those.
    PropertyAnnouncer _announcer{this,
                                 {"listening",
                                  "buttonText",
                                  "buttonIcon",
                                  "buttonColor",
                                  "artNet",
                                  "proDjLink",
                                  "rtpMidi",
                                  "ltc",
                                  "audioInputs",
                                  "audioInputIndex",
                                  "audioInputText",
                                  "channelChoices",
                                  "channelIndex",
                                  "showsLtc",
                                  "protocolCountText",
                                  "activeProtocolLines",
                                  "interfaceIndex",
                                  "interfaceDisplayText",
                                  "interfaceText",
                                  "diagnosticTitle",
                                  "diagnosticLines",
                                  "interfaceLine",
                                  "showsSession",
                                  "sessionLine"}};
    PropertyAnnouncer _signalAnnouncer{this, {"hasSignal", "signalLines", "signalLost"}};
    PropertyAnnouncer _sourceAnnouncer{this,
                                       {"sourceLines", "priorityLines", "djLinkPlayer", "djLinkRateIndex"}};
    // Ten times a second while the audio input runs, and at each LTC frame.
    PropertyAnnouncer _ltcAnnouncer{this, {"ltcRateText", "ltcLevel", "ltcLevelText"}};
};

} // namespace chronel::ui
