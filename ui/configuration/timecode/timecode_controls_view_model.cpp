#include "ui/configuration/timecode/timecode_controls_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/log.h"
#include "services/network/network_interface_service.h"
#include "services/timecode/timecode_ingestor.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QDateTime>

#include <algorithm>
#include <QVariantMap>

namespace chronel::ui {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

TimeCodeControlsViewModel::TimeCodeControlsViewModel(QObject *parent)
    : TimeCodeControlsViewModel(services::systemInterfaces, parent) {}

TimeCodeControlsViewModel::TimeCodeControlsViewModel(services::InterfaceEnumerator enumerate, QObject *parent,
                                                     AudioInputs audioInputs)
    : QObject(parent), _container(programContainer()), _audioInputSource(std::move(audioInputs)) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    // Cancelled with the panel.
    connect(&ingestor, &services::TimeCodeIngestor::timeCodeStream, this,
            &TimeCodeControlsViewModel::_onSignal);
    connect(&ingestor, &services::TimeCodeIngestor::signalLost, this,
            &TimeCodeControlsViewModel::_onSignalLost);
    connect(&ingestor, &services::TimeCodeIngestor::sessionChanged, this, [this] { _announcer.announce(); });
    connect(&ingestor, &services::TimeCodeIngestor::sourcesChanged, this,
            [this] { _sourceAnnouncer.announce(); });
    connect(&ingestor.ltcInput(), &services::LtcAudioInput::levelChanged, this,
            [this] { _ltcAnnouncer.announce(); });
    const std::optional<std::string> &stored =
        _container.appSettingsProvider().state().timecodeNetworkInterface;
    if (stored) {
        _selectedInterface = QString::fromStdString(*stored);
    }
    _listening = ingestor.isListening();
    _loadInterfaces(enumerate);
}

TimeCodeControlsViewModel::~TimeCodeControlsViewModel() = default;

void TimeCodeControlsViewModel::_loadInterfaces(const services::InterfaceEnumerator &enumerate) {
    // The service logs its own failure and gives an empty list.
    _interfaces = services::NetworkInterfaceService(enumerate).getAvailableInterfaces();
    emit interfacesChanged();
    // The first entry is only a default for this panel: it is not stored.
    if (!_interfaces.empty() && !_selectedInterface) {
        _selectedInterface = _interfaces.front().address;
    }
    _announcer.announce();
}

void TimeCodeControlsViewModel::_onSignal(const models::TimeCodeSignal &signal) {
    _lastSignal = signal;
    _signalLost = false;
    _signalAnnouncer.announce();
    if (signal.type == models::TimeCodeType::ltc) {
        _ltcAnnouncer.announce();
    }
    _container.roomStateProvider().updateTimecode(signal);
}

void TimeCodeControlsViewModel::_onSignalLost() {
    if (_lastSignal && !_signalLost) {
        _signalLost = true;
        _signalAnnouncer.announce();
    }
}

QString TimeCodeControlsViewModel::sessionLine() const {
    const QString peer = _container.timeCodeIngestorProvider().sessionPeerName();
    return QStringLiteral("Session MIDI réseau: ") +
           (peer.isEmpty() ? QStringLiteral("en attente d'une invitation") : peer);
}

namespace {

// The rates a player's position can be counted at, in the order of the drop-down.
constexpr models::FrameRate djLinkRates[] = {models::FrameRate::fps24, models::FrameRate::fps25,
                                             models::FrameRate::fps2997, models::FrameRate::fps30};
constexpr int djLinkPlayers = 6;

} // namespace

QString TimeCodeControlsViewModel::sourceLabel(models::TimeCodeType type, int djLinkPlayer) {
    if (type == models::TimeCodeType::proDjLink) {
        return QStringLiteral("Pro DJ Link (position du lecteur %1)").arg(djLinkPlayer);
    }
    return text(models::timeCodeTypeLabel(type));
}

QStringList TimeCodeControlsViewModel::sourceLines(std::optional<models::TimeCodeType> inUse,
                                                   const std::vector<models::TimeCodeType> &present,
                                                   int djLinkPlayer) {
    QStringList labels;
    for (const models::TimeCodeType type : present) {
        labels << sourceLabel(type, djLinkPlayer);
    }
    const QString none = QStringLiteral("aucune");
    return {QStringLiteral("Source utilisée: ") + (inUse ? sourceLabel(*inUse, djLinkPlayer) : none),
            QStringLiteral("Sources présentes: ") +
                (labels.isEmpty() ? none : labels.join(QStringLiteral(", ")))};
}

QStringList TimeCodeControlsViewModel::sourceLines() const {
    const services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    return sourceLines(ingestor.sourceInUse(), ingestor.sourcesPresent(), djLinkPlayer());
}

QStringList TimeCodeControlsViewModel::priorityLines() const {
    QStringList lines;
    for (const models::TimeCodeType type : _container.timeCodeIngestorProvider().sourcePriority()) {
        lines << QStringLiteral("%1. ").arg(lines.size() + 1) + sourceLabel(type, djLinkPlayer());
    }
    return lines;
}

void TimeCodeControlsViewModel::raiseSource(int index) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    std::vector<models::TimeCodeType> order = ingestor.sourcePriority();
    if (index < 1 || index >= int(order.size())) {
        return;
    }
    std::swap(order[std::size_t(index)], order[std::size_t(index - 1)]);
    ingestor.setSourcePriority(order); // announced through sourcesChanged
}

int TimeCodeControlsViewModel::djLinkPlayer() const {
    return _container.timeCodeIngestorProvider().proDjLinkChoice().player;
}

QStringList TimeCodeControlsViewModel::djLinkRateChoices() const {
    QStringList choices;
    for (const models::FrameRate rate : djLinkRates) {
        choices << text(models::frameRateLabel(rate));
    }
    return choices;
}

int TimeCodeControlsViewModel::djLinkRateIndex() const {
    const models::FrameRate rate = _container.timeCodeIngestorProvider().proDjLinkChoice().rate;
    return int(std::find(std::begin(djLinkRates), std::end(djLinkRates), rate) - std::begin(djLinkRates));
}

void TimeCodeControlsViewModel::chooseDjLinkPlayer(int player) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    models::ProDjLinkChoice choice = ingestor.proDjLinkChoice();
    if (player < 1 || player > djLinkPlayers || player == choice.player) {
        return;
    }
    choice.player = player;
    ingestor.configureProDjLink(choice);
    _sourceAnnouncer.announce();
}

void TimeCodeControlsViewModel::chooseDjLinkRate(int index) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    models::ProDjLinkChoice choice = ingestor.proDjLinkChoice();
    if (index < 0 || index >= int(std::size(djLinkRates)) || djLinkRates[index] == choice.rate) {
        return;
    }
    choice.rate = djLinkRates[index];
    ingestor.configureProDjLink(choice);
    _sourceAnnouncer.announce();
}

QString TimeCodeControlsViewModel::buttonText() const {
    return _listening ? QStringLiteral("Arrêter l'écoute") : QStringLiteral("Démarrer l'écoute");
}

QString TimeCodeControlsViewModel::buttonIcon() const {
    return _listening ? QStringLiteral("stop") : QStringLiteral("play");
}

QColor TimeCodeControlsViewModel::buttonColor() const {
    return _listening ? palette::redButton : palette::green;
}

void TimeCodeControlsViewModel::setArtNet(bool on) {
    _setProtocol(_artNet, on);
}

void TimeCodeControlsViewModel::setProDjLink(bool on) {
    _setProtocol(_proDjLink, on);
}

void TimeCodeControlsViewModel::setRtpMidi(bool on) {
    _setProtocol(_rtpMidi, on);
}

void TimeCodeControlsViewModel::setLtc(bool on) {
    // The audio inputs are read only once LTC is wanted: a machine without sound never asks.
    if (on && !_audioInputs) {
        _audioInputs =
            _audioInputSource ? _audioInputSource() : std::vector<services::LtcAudioInput::Device>{};
        _audioInputIndex = _audioInputs->empty() ? -1 : 0;
        _channel = 0;
        _announcer.announce();
    }
    _setProtocol(_ltc, on);
}

QVariantList TimeCodeControlsViewModel::audioInputs() const {
    QVariantList list;
    for (const services::LtcAudioInput::Device &device :
         _audioInputs.value_or(std::vector<services::LtcAudioInput::Device>{})) {
        list.append(QVariantMap{{QStringLiteral("label"), device.name}, {QStringLiteral("id"), device.id}});
    }
    return list;
}

QString TimeCodeControlsViewModel::audioInputText() const {
    return _audioInputs && _audioInputIndex >= 0 ? (*_audioInputs)[std::size_t(_audioInputIndex)].name
                                                 : QStringLiteral("Aucune entrée audio");
}

QStringList TimeCodeControlsViewModel::channelChoices() const {
    QStringList choices;
    if (_audioInputs && _audioInputIndex >= 0) {
        for (int i = 0; i < (*_audioInputs)[std::size_t(_audioInputIndex)].channels; ++i) {
            choices << QStringLiteral("Canal %1").arg(i + 1);
        }
    }
    return choices;
}

void TimeCodeControlsViewModel::chooseAudioInput(int index) {
    if (!_audioInputs || index < 0 || index >= int(_audioInputs->size()) || index == _audioInputIndex) {
        return;
    }
    _audioInputIndex = index;
    _channel = std::min(_channel, (*_audioInputs)[std::size_t(index)].channels - 1);
    _announcer.announce();
}

void TimeCodeControlsViewModel::chooseChannel(int index) {
    if (index < 0 || index >= int(channelChoices().size()) || index == _channel) {
        return;
    }
    _channel = index;
    _announcer.announce();
}

bool TimeCodeControlsViewModel::showsLtc() const {
    const services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    return ingestor.isListening() && ingestor.ltcEnabled();
}

QString TimeCodeControlsViewModel::ltcRateText() const {
    const std::optional<models::FrameRate> rate =
        _container.timeCodeIngestorProvider().ltcInput().detectedRate();
    if (!rate) {
        return QStringLiteral("Cadence détectée: aucune");
    }
    switch (*rate) {
    case models::FrameRate::fps24:
        return QStringLiteral("Cadence détectée: 24 i/s");
    case models::FrameRate::fps25:
        return QStringLiteral("Cadence détectée: 25 i/s");
    case models::FrameRate::fps2997:
        return QStringLiteral("Cadence détectée: 29,97 i/s drop frame");
    case models::FrameRate::fps30:
        return QStringLiteral("Cadence détectée: 30 i/s");
    }
    return {};
}

double TimeCodeControlsViewModel::ltcLevel() const {
    const double db = _container.timeCodeIngestorProvider().ltcInput().levelDb();
    return std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
}

QString TimeCodeControlsViewModel::ltcLevelText() const {
    const double db = _container.timeCodeIngestorProvider().ltcInput().levelDb();
    return db <= -100 ? QStringLiteral("Niveau: silence") : QStringLiteral("Niveau: %1 dBFS").arg(qRound(db));
}

// The choice waits for the next start: the running listeners are left as they are.
void TimeCodeControlsViewModel::_setProtocol(bool &choice, bool on) {
    if (choice == on) {
        return;
    }
    choice = on;
    _announcer.announce();
    _logProtocols();
}

void TimeCodeControlsViewModel::_logProtocols() const {
    logLine(lcWindow(), QStringLiteral("Sauvegarde des paramètres TimeCode: Art-Net=") + boolText(_artNet) +
                            QStringLiteral(", Pro DJ Link=") + boolText(_proDjLink) +
                            QStringLiteral(", RTP-MIDI=") + boolText(_rtpMidi));
}

QString TimeCodeControlsViewModel::protocolCountText(int count) {
    const bool plural = count > 1;
    return QString::number(count) + (plural ? QStringLiteral(" protocoles") : QStringLiteral(" protocole")) +
           (plural ? QStringLiteral(" sélectionnés") : QStringLiteral(" sélectionné"));
}

QString TimeCodeControlsViewModel::protocolCountText() const {
    return protocolCountText(int(_artNet) + int(_proDjLink) + int(_rtpMidi) + int(_ltc));
}

QStringList TimeCodeControlsViewModel::activeProtocolLines() const {
    QStringList lines;
    if (_artNet) {
        lines.append(QStringLiteral("• Art-Net TimeCode (UDP 6454)"));
    }
    if (_proDjLink) {
        lines.append(QStringLiteral("• Pro DJ Link (UDP 50001)"));
    }
    if (_rtpMidi) {
        lines.append(QStringLiteral("• RTP-MIDI (UDP 5004)"));
    }
    if (_ltc) {
        lines.append(QStringLiteral("• LTC (entrée audio)"));
    }
    return lines;
}

QVariantList TimeCodeControlsViewModel::interfaces() const {
    QVariantList list;
    for (const services::NetworkInterfaceInfo &entry : _interfaces) {
        list.append(QVariantMap{{QStringLiteral("label"), entry.toString()},
                                {QStringLiteral("address"), entry.address}});
    }
    return list;
}

int TimeCodeControlsViewModel::interfaceIndex() const {
    if (!_selectedInterface) {
        return -1;
    }
    for (std::size_t i = 0; i < _interfaces.size(); ++i) {
        if (_interfaces[i].address == *_selectedInterface) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A stored address that no interface has any more still shows, so the operator sees what the next
// start binds to.
QString TimeCodeControlsViewModel::interfaceDisplayText() const {
    const int index = interfaceIndex();
    if (index >= 0) {
        return _interfaces[static_cast<std::size_t>(index)].toString();
    }
    return _selectedInterface.value_or(QString());
}

QString TimeCodeControlsViewModel::interfaceText() const {
    return _selectedInterface.value_or(QStringLiteral("Toutes"));
}

QStringList TimeCodeControlsViewModel::diagnosticLines() const {
    return {QStringLiteral("• Port UDP 6454 ouvert"), QStringLiteral("• Interface: ") + interfaceText(),
            QStringLiteral("• Vérifiez les logs de debug pour plus de détails")};
}

QStringList TimeCodeControlsViewModel::signalLines(const models::TimeCodeSignal &signal) {
    // Instants are whole milliseconds, so the microsecond digits never show.
    const QDateTime received = QDateTime::fromMSecsSinceEpoch(signal.timestamp, Qt::LocalTime);
    return {QStringLiteral("Protocole: ") + text(models::timeCodeTypeLabel(signal.type)),
            QStringLiteral("Timecode: ") + QString::fromStdString(signal.tc),
            QStringLiteral("Cadence: ") + text(models::frameRateLabel(signal.fps)),
            QStringLiteral("Drop frame: ") + (signal.drop ? QStringLiteral("oui") : QStringLiteral("non")),
            QStringLiteral("Source: ") + QString::fromStdString(signal.source),
            QStringLiteral("Reçu le: ") + received.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"))};
}

QStringList TimeCodeControlsViewModel::signalLines() const {
    return _lastSignal ? signalLines(*_lastSignal) : QStringList();
}

void TimeCodeControlsViewModel::toggleListening() {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    if (_listening) {
        ingestor.stopListening();
    } else {
        ingestor.configureProtocols(_artNet, _selectedInterface.value_or(QStringLiteral("any")), _proDjLink,
                                    _rtpMidi);
        const bool haveInput = _audioInputs && _audioInputIndex >= 0;
        ingestor.configureLtc(
            _ltc, haveInput ? (*_audioInputs)[std::size_t(_audioInputIndex)].id : QByteArray(), _channel);
        ingestor.startListening();
    }
    // The ingestor counts as listening even when no socket could be bound; its start-error lines
    // tell why, and the diagnostic box points the operator to them.
    _listening = !_listening;
    if (!_listening && _lastSignal) {
        _lastSignal.reset();
        _signalLost = false;
        _signalAnnouncer.announce();
    }
    _announcer.announce();
    _ltcAnnouncer.announce();
    _container.appSettingsProvider().setTimecodeListening(_listening);
}

void TimeCodeControlsViewModel::chooseInterface(const QString &address) {
    // Stored even when it is already shown: the first entry shown by default was never stored.
    if (_selectedInterface != address) {
        _selectedInterface = address;
        _announcer.announce();
    }
    _container.appSettingsProvider().setTimecodeNetworkInterface(address.toStdString());
}

} // namespace chronel::ui
