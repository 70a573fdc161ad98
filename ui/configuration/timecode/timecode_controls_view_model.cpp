/*
 * Backs a QML panel that controls the timecode listeners and shows what they receive. A choice
 * made in the panel takes a copy of the stored settings, changes it and hands it to _apply, which
 * dispatches it as a command; getters then read the provider or the ingestor again, so the choices
 * themselves are not kept here. What the object does hold is the last signal, its lost flag and
 * the lists of network interfaces and audio inputs. Signals from the ingestor and the provider
 * lead to announcers that group properties by what makes them change, so a property has to sit in
 * the group announced when its value moves.
 */
#include "ui/configuration/timecode/timecode_controls_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/show_command_dispatcher.h"
#include "providers/timecode_provider.h"
#include "services/log.h"
#include "services/network/network_interface_service.h"
#include "services/timecode/timecode_ingestor.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QDateTime>

#include <QVariantMap>

#include <algorithm>
#include <array>
#include <utility>

namespace chronel::ui {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

TimeCodeControlsViewModel::TimeCodeControlsViewModel(QObject *parent)
    : TimeCodeControlsViewModel(services::systemInterfaces, parent) {}

// The enumerator is used once, during construction, while the audio input source is kept so that
// it can be called later, when LTC is first wanted.
TimeCodeControlsViewModel::TimeCodeControlsViewModel(services::InterfaceEnumerator enumerate, QObject *parent,
                                                     AudioInputs audioInputs)
    : QObject(parent), _container(programContainer()), _audioInputSource(std::move(audioInputs)) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    // Cancelled with the panel.
    connect(&ingestor, &services::TimeCodeIngestor::timeCodeStream, this,
            &TimeCodeControlsViewModel::_onSignal);
    connect(&ingestor, &services::TimeCodeIngestor::signalLost, this,
            &TimeCodeControlsViewModel::_onSignalLost);
    // The session line belongs to the main group, so a new peer announces that whole group.
    connect(&ingestor, &services::TimeCodeIngestor::sessionChanged, this, [this] { _announcer.announce(); });
    connect(&ingestor, &services::TimeCodeIngestor::sourcesChanged, this,
            [this] { _sourceAnnouncer.announce(); });
    connect(&ingestor.ltcInput(), &services::LtcAudioInput::levelChanged, this,
            [this] { _ltcAnnouncer.announce(); });
    connect(&_container.timeCodeProvider(), &providers::TimeCodeNotifier::changed, this,
            &TimeCodeControlsViewModel::_onSettingsChanged);
    // With LTC already stored as on, setLtc may not be called in this panel's life, so the list is
    // read here. Otherwise the audio properties would stay empty beside a switch that shows on.
    if (settings().ltc) {
        _readAudioInputs();
    }
    _loadInterfaces(enumerate);
}

TimeCodeControlsViewModel::~TimeCodeControlsViewModel() = default;

// Returns a reference to the provider's own settings. Code that wants to change something copies
// them first, so the stored ones move only through _apply.
const models::TimeCodeSettings &TimeCodeControlsViewModel::settings() const {
    return _container.timeCodeProvider().settings();
}

// Sends the whole settings, not only the changed field, so callers must start from a fresh copy of
// settings() or they would put back older values of the others. The dispatch result is dropped:
// the panel shows whatever is stored afterwards.
void TimeCodeControlsViewModel::_apply(const models::TimeCodeSettings &next) {
    (void)_container.showCommandDispatcherProvider().dispatch(
        models::ShowCommand{.kind = models::ShowCommandKind::Timecode, .timecode = next});
}

// Runs on the provider's change signal and again from toggleListening. It does not announce the
// source group, which is why the Pro DJ Link choices announce that one themselves.
void TimeCodeControlsViewModel::_onSettingsChanged() {
    // Stopped from elsewhere (the API): the last signal goes, as when the button stops it.
    if (!listening() && _lastSignal) {
        // Both fields are cleared before the announcement, since whoever reacts to it reads them
        // through the getters. Clearing them together also keeps the rule that a lost signal
        // implies a stored one.
        _lastSignal.reset();
        _signalLost = false;
        _signalAnnouncer.announce();
    }
    _announcer.announce();
    _ltcAnnouncer.announce();
}

void TimeCodeControlsViewModel::_loadInterfaces(const services::InterfaceEnumerator &enumerate) {
    // The service logs its own failure and gives an empty list.
    _interfaces = services::NetworkInterfaceService(enumerate).getAvailableInterfaces();
    // Emitted by hand because "interfaces" is in none of the announcer groups. The main group
    // follows, as the index and the display text are worked out from the same list.
    emit interfacesChanged();
    _announcer.announce();
}

void TimeCodeControlsViewModel::_onSignal(const models::TimeCodeSignal &signal) {
    // Each new signal replaces the previous one and ends the lost state, so the panel leaves
    // "Signal perdu" with the first frame that comes back.
    _lastSignal = signal;
    _signalLost = false;
    _signalAnnouncer.announce();
    // An LTC frame also refreshes the detected rate and level, which other protocols do not touch.
    if (signal.type == models::TimeCodeType::ltc) {
        _ltcAnnouncer.announce();
    }
}

void TimeCodeControlsViewModel::_onSignalLost() {
    // Without a stored signal there is nothing to mark as lost, and a second loss in a row is not
    // announced again. The signal itself is kept so that its lines stay readable.
    if (_lastSignal && !_signalLost) {
        _signalLost = true;
        _signalAnnouncer.announce();
    }
}

// An empty peer name is shown as waiting for an invitation.
QString TimeCodeControlsViewModel::sessionLine() const {
    const QString peer = _container.timeCodeIngestorProvider().sessionPeerName();
    return QStringLiteral("Session MIDI réseau: ") +
           (peer.isEmpty() ? QStringLiteral("en attente d'une invitation") : peer);
}

namespace {

// The rates a player's position can be counted at, in the order of the drop-down.
constexpr models::FrameRate djLinkRates[] = {models::FrameRate::fps24, models::FrameRate::fps25,
                                             models::FrameRate::fps2997, models::FrameRate::fps30};
// Players are numbered from 1, so this is both how many there are and the highest number accepted.
constexpr int djLinkPlayers = models::maxProDjLinkPlayer;

} // namespace

// The player number matters for Pro DJ Link alone; for other types the argument is ignored and the
// model's label is used.
QString TimeCodeControlsViewModel::sourceLabel(models::TimeCodeType type, int djLinkPlayer) {
    if (type == models::TimeCodeType::proDjLink) {
        return QStringLiteral("Pro DJ Link (position du lecteur %1)").arg(djLinkPlayer);
    }
    return text(models::timeCodeTypeLabel(type));
}

// Works on its arguments only, without the ingestor. With nothing in use and nothing present, both
// lines end in "aucune"; with Pro DJ Link in use and player 2, the first reads "Source utilisée:
// Pro DJ Link (position du lecteur 2)".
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
        // The size is read before the line is appended, so the first entry gets "1. ". The number
        // is filled in before the label is joined on, which keeps arg() away from the label's
        // text.
        lines << QStringLiteral("%1. ").arg(lines.size() + 1) + sourceLabel(type, djLinkPlayer());
    }
    return lines;
}

// Kept with the other settings; the ingestor announces the new order through sourcesChanged.
void TimeCodeControlsViewModel::raiseSource(int index) {
    // Starts from the order the ingestor uses, not from the stored names, so the index means the
    // same place as in priorityLines.
    std::vector<models::TimeCodeType> order = _container.timeCodeIngestorProvider().sourcePriority();
    // Index 0 is refused along with negative ones, because the swap below needs a neighbour at
    // index - 1.
    if (index < 1 || index >= int(order.size())) {
        return;
    }
    // With the order A, B, C, index 2 gives A, C, B: one step up, the rest unmoved.
    std::swap(order[std::size_t(index)], order[std::size_t(index - 1)]);
    models::TimeCodeSettings next = settings();
    // The stored priority is rebuilt in full as protocol names, so after a move it names every
    // source in the ingestor's order, whatever it held before.
    next.priority.clear();
    for (const models::TimeCodeType type : order) {
        next.priority.emplace_back(models::protocolName(type));
    }
    _apply(next);
}

int TimeCodeControlsViewModel::djLinkPlayer() const {
    return settings().proDjLinkPlayer;
}

QStringList TimeCodeControlsViewModel::djLinkRateChoices() const {
    QStringList choices;
    for (const models::FrameRate rate : djLinkRates) {
        choices << text(models::frameRateLabel(rate));
    }
    return choices;
}

// The position in djLinkRates is the drop-down index, since djLinkRateChoices walks the same
// table: 25 fps gives 1 and 30 fps gives 3. Reordering the table moves both together.
int TimeCodeControlsViewModel::djLinkRateIndex() const {
    const models::FrameRate rate = settings().proDjLinkRate;
    return int(std::find(std::begin(djLinkRates), std::end(djLinkRates), rate) - std::begin(djLinkRates));
}

void TimeCodeControlsViewModel::chooseDjLinkPlayer(int player) {
    models::TimeCodeSettings next = settings();
    // The player already chosen is turned away too, so picking it again sends no command.
    if (player < 1 || player > djLinkPlayers || player == next.proDjLinkPlayer) {
        return;
    }
    next.proDjLinkPlayer = player;
    _apply(next);
    // The player number appears in the source and priority lines, and _onSettingsChanged leaves
    // their group out.
    _sourceAnnouncer.announce();
}

void TimeCodeControlsViewModel::chooseDjLinkRate(int index) {
    models::TimeCodeSettings next = settings();
    // The bounds are tested before the table is read, so the lookup in the last condition stays
    // inside it.
    if (index < 0 || index >= int(std::size(djLinkRates)) || djLinkRates[index] == next.proDjLinkRate) {
        return;
    }
    next.proDjLinkRate = djLinkRates[index];
    _apply(next);
    _sourceAnnouncer.announce();
}

QString TimeCodeControlsViewModel::buttonText() const {
    return listening() ? QStringLiteral("Arrêter l'écoute") : QStringLiteral("Démarrer l'écoute");
}

QString TimeCodeControlsViewModel::buttonIcon() const {
    return listening() ? QStringLiteral("stop") : QStringLiteral("play");
}

QColor TimeCodeControlsViewModel::buttonColor() const {
    return listening() ? palette::redButton : palette::green;
}

// Asks the ingestor what runs, not the stored flag. The button's text, icon and colour and
// toggleListening all build on this answer.
bool TimeCodeControlsViewModel::listening() const {
    return _container.timeCodeIngestorProvider().isListening();
}

void TimeCodeControlsViewModel::setArtNet(bool on) {
    _setProtocol(&models::TimeCodeSettings::artNet, on);
}

void TimeCodeControlsViewModel::setProDjLink(bool on) {
    _setProtocol(&models::TimeCodeSettings::proDjLink, on);
}

void TimeCodeControlsViewModel::setRtpMidi(bool on) {
    _setProtocol(&models::TimeCodeSettings::rtpMidi, on);
}

// An unset optional means "not read yet", an empty list means "read, none found". The source is
// therefore called at most once per panel, and an input plugged in later does not join the list.
void TimeCodeControlsViewModel::_readAudioInputs() {
    if (!_audioInputs) {
        // Calling an empty std::function would throw, so a missing source counts as a machine
        // without inputs.
        _audioInputs =
            _audioInputSource ? _audioInputSource() : std::vector<services::LtcAudioInput::Device>{};
        // The input list, its index and text and the channel choices are all in the main group and
        // all depend on what was just read.
        _announcer.announce();
    }
}

// Gives -1 when the list is unread or empty. Any other result is a valid place in _audioInputs,
// and audioInputText and channelChoices index the list on the strength of that.
int TimeCodeControlsViewModel::audioInputIndex() const {
    if (!_audioInputs || _audioInputs->empty()) {
        return -1;
    }
    const QByteArray chosen = QByteArray::fromStdString(settings().audioInput);
    for (std::size_t i = 0; i < _audioInputs->size(); ++i) {
        if ((*_audioInputs)[i].id == chosen) {
            return int(i);
        }
    }
    // None chosen yet, or one that is not there now: the machine's default input, listed first.
    return 0;
}

void TimeCodeControlsViewModel::setLtc(bool on) {
    // The audio inputs are read only once LTC is wanted: a machine without sound never asks.
    if (on) {
        // Read before the setting changes, so that the list is there when the switch is announced
        // as on.
        _readAudioInputs();
    }
    _setProtocol(&models::TimeCodeSettings::ltc, on);
}

QVariantList TimeCodeControlsViewModel::audioInputs() const {
    QVariantList list;
    // value_or returns the list by value, and the loop keeps that temporary alive until it ends.
    // An unread list gives no entries.
    for (const services::LtcAudioInput::Device &device :
         _audioInputs.value_or(std::vector<services::LtcAudioInput::Device>{})) {
        list.append(QVariantMap{{QStringLiteral("label"), device.name}, {QStringLiteral("id"), device.id}});
    }
    return list;
}

QString TimeCodeControlsViewModel::audioInputText() const {
    const int index = audioInputIndex();
    return index >= 0 ? (*_audioInputs)[std::size_t(index)].name : QStringLiteral("Aucune entrée audio");
}

QStringList TimeCodeControlsViewModel::channelChoices() const {
    QStringList choices;
    if (const int index = audioInputIndex(); index >= 0) {
        for (int i = 0; i < (*_audioInputs)[std::size_t(index)].channels; ++i) {
            // Channels are stored from 0 and shown from 1: a stereo input offers "Canal 1" for
            // index 0 and "Canal 2" for index 1.
            choices << QStringLiteral("Canal %1").arg(i + 1);
        }
    }
    return choices;
}

void TimeCodeControlsViewModel::chooseAudioInput(int index) {
    // The optional is tested first because the size may only be asked of a list that has been
    // read.
    if (!_audioInputs || index < 0 || index >= int(_audioInputs->size()) || index == audioInputIndex()) {
        return;
    }
    const services::LtcAudioInput::Device &device = (*_audioInputs)[std::size_t(index)];
    models::TimeCodeSettings next = settings();
    next.audioInput = device.id.toStdString();
    // The stored channel may not exist on the new input: channel 3 kept from a larger one becomes
    // 1 on a stereo input. The inner max keeps the upper bound at 0 for an input that reports no
    // channels, as clamp needs its bounds in order.
    next.audioChannel = std::clamp(next.audioChannel, 0, std::max(0, device.channels - 1));
    _apply(next);
}

void TimeCodeControlsViewModel::chooseChannel(int index) {
    // The limit comes from the current input's own choices, so without an audio input every index
    // is refused.
    if (index < 0 || index >= int(channelChoices().size()) || index == channelIndex()) {
        return;
    }
    models::TimeCodeSettings next = settings();
    next.audioChannel = index;
    _apply(next);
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
    // There is no default case, which lets the compiler warn when a frame rate is added and not
    // handled here.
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
    // Maps -60 to 0 dB linearly onto 0 to 1: -30 dB gives 0.5 and -15 dB gives 0.75. The clamp
    // holds quieter or louder values at the ends of the meter.
    return std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
}

QString TimeCodeControlsViewModel::ltcLevelText() const {
    const double db = _container.timeCodeIngestorProvider().ltcInput().levelDb();
    // The text reaches lower than the meter: -75 dB still reads "-75 dBFS" while ltcLevel is
    // already 0. Only -100 and below count as silence.
    return db <= -100 ? QStringLiteral("Niveau: silence") : QStringLiteral("Niveau: %1 dBFS").arg(qRound(db));
}

// The choice waits for the next start: the running listeners are left as they are.
// Kept at once; listeners running with the old choices start anew with the new ones.
void TimeCodeControlsViewModel::_setProtocol(bool models::TimeCodeSettings::*choice, bool on) {
    // The switches share this path through a pointer to the field they change. Setting the value
    // already stored ends here, with no log line and no command.
    if (settings().*choice == on) {
        return;
    }
    models::TimeCodeSettings next = settings();
    next.*choice = on;
    // Logged before the command goes out, from the copy, so the line shows the values asked for.
    logLine(lcWindow(), QStringLiteral("Sauvegarde des paramètres TimeCode: Art-Net=") +
                            boolText(next.artNet) + QStringLiteral(", Pro DJ Link=") +
                            boolText(next.proDjLink) + QStringLiteral(", RTP-MIDI=") +
                            boolText(next.rtpMidi));
    _apply(next);
}

QString TimeCodeControlsViewModel::protocolCountText(int count) {
    // French keeps the singular for 0 as well as 1, hence "more than 1" and not "other than 1".
    // Noun and participle have to agree, so both follow the same flag.
    const bool plural = count > 1;
    return QString::number(count) + (plural ? QStringLiteral(" protocoles") : QStringLiteral(" protocole")) +
           (plural ? QStringLiteral(" sélectionnés") : QStringLiteral(" sélectionné"));
}

QString TimeCodeControlsViewModel::protocolCountText() const {
    return protocolCountText(int(models::enabledProtocols(settings()).size()));
}

// What the running listeners were started with, which the switches may no longer show for a moment.
QStringList TimeCodeControlsViewModel::activeProtocolLines() const {
    // Asks which protocols are enabled in the ingestor; diagnosticLines asks which are actually
    // bound, so the two lists can differ.
    const services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    QStringList lines;
    if (ingestor.artNetEnabled()) {
        lines.append(QStringLiteral("• Art-Net TimeCode (UDP 6454)"));
    }
    if (ingestor.proDjLinkEnabled()) {
        lines.append(QStringLiteral("• Pro DJ Link (UDP 50001)"));
    }
    if (ingestor.rtpMidiEnabled()) {
        lines.append(QStringLiteral("• RTP-MIDI (UDP 5004)"));
    }
    if (ingestor.ltcEnabled()) {
        lines.append(QStringLiteral("• LTC (entrée audio)"));
    }
    return lines;
}

QVariantList TimeCodeControlsViewModel::interfaces() const {
    // Every interface, the machine's own loopback included: gear or software on this machine too.
    QVariantList list{QVariantMap{{QStringLiteral("label"), QStringLiteral("Toutes les interfaces")},
                                  {QStringLiteral("address"), QStringLiteral("any")}}};
    for (const services::NetworkInterfaceInfo &entry : _interfaces) {
        list.append(QVariantMap{{QStringLiteral("label"), entry.toString()},
                                {QStringLiteral("address"), entry.address}});
    }
    return list;
}

// An empty optional stands for every interface. Callers choose their own wording for that case.
std::optional<QString> TimeCodeControlsViewModel::selectedInterface() const {
    const std::optional<std::string> &chosen = settings().networkInterface;
    return chosen ? std::optional<QString>(QString::fromStdString(*chosen)) : std::nullopt;
}

// The list's first entry is "every interface"; the machine's own follow.
int TimeCodeControlsViewModel::interfaceIndex() const {
    // The result is a place in the list from interfaces(): 0 with nothing stored, 3 for the
    // address at _interfaces[2], and -1 for a stored address that is not in the list.
    const std::optional<QString> chosen = selectedInterface();
    if (!chosen) {
        return 0;
    }
    for (std::size_t i = 0; i < _interfaces.size(); ++i) {
        if (_interfaces[i].address == *chosen) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

// A stored address that no interface has any more still shows, so the operator sees what the next
// start binds to.
QString TimeCodeControlsViewModel::interfaceDisplayText() const {
    const int index = interfaceIndex();
    if (index == 0) {
        return QStringLiteral("Toutes les interfaces");
    }
    if (index > 0) {
        // Takes back the one added in interfaceIndex.
        return _interfaces[static_cast<std::size_t>(index - 1)].toString();
    }
    // Reached only for index -1, where an address is stored, so it is that address which shows.
    return selectedInterface().value_or(QString());
}

QString TimeCodeControlsViewModel::interfaceText() const {
    return selectedInterface().value_or(QStringLiteral("Toutes"));
}

QString TimeCodeControlsViewModel::diagnosticTitle() const {
    // Follows the Art-Net port being bound, not the Art-Net switch: switched on but not bound, the
    // general title stays.
    return _container.timeCodeIngestorProvider().isBound(models::TimeCodeType::artnet)
               ? QStringLiteral("Diagnostic ART-Net:")
               : QStringLiteral("Diagnostic TimeCode:");
}

// What is open now: a line per port bound and for the audio input read.
QStringList TimeCodeControlsViewModel::diagnosticLines() const {
    const services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    QStringList lines;
    const std::array<std::pair<models::TimeCodeType, const char *>, 3> ports{{
        {models::TimeCodeType::artnet, "• Port UDP 6454 ouvert"},
        {models::TimeCodeType::proDjLink, "• Port UDP 50001 ouvert"},
        {models::TimeCodeType::rtpMidi, "• Port UDP 5004 ouvert"},
    }};
    // The table fixes the order of the lines. Its texts are plain char strings holding a UTF-8
    // bullet, so they are decoded as UTF-8.
    for (const auto &[type, line] : ports) {
        if (ingestor.isBound(type)) {
            lines.append(QString::fromUtf8(line));
        }
    }
    if (ingestor.isBound(models::TimeCodeType::ltc)) {
        lines.append(QStringLiteral("• Entrée audio: ") + ingestor.ltcInput().sourceName());
    }
    // Has to come before the interface and log lines are added, since after them the list is never
    // empty.
    if (lines.isEmpty()) {
        lines.append(QStringLiteral("• Aucun port ni entrée audio ouvert"));
    }
    lines.append(QStringLiteral("• Interface: ") + interfaceText());
    lines.append(QStringLiteral("• Vérifiez les logs de debug pour plus de détails"));
    return lines;
}

// Uses the model's plain label for the protocol, not sourceLabel, so a Pro DJ Link signal shows no
// player number on this line.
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

// Stays filled after a loss and becomes empty once listening stops, when _onSettingsChanged drops
// the signal.
QStringList TimeCodeControlsViewModel::signalLines() const {
    return _lastSignal ? signalLines(*_lastSignal) : QStringList();
}

// The ingestor counts as listening even when no socket could be bound; its start-error lines tell
// why, and the diagnostic box points the operator to them.
void TimeCodeControlsViewModel::toggleListening() {
    models::TimeCodeSettings next = settings();
    // Flips what the ingestor is doing, not the stored flag. If the settings say listening but the
    // ingestor is not, the button reads "Démarrer l'écoute" and a press asks for a start.
    next.listening = !listening();
    _apply(next);
    // Refreshes the panel once the command has been dispatched and, if the listeners have stopped,
    // clears the last signal.
    _onSettingsChanged();
}

void TimeCodeControlsViewModel::chooseInterface(const QString &address) {
    models::TimeCodeSettings next = settings();
    // "any" is stored as no address at all, which selectedInterface and interfaceIndex read back
    // as every interface. Other text is kept as it is given.
    next.networkInterface =
        address == QLatin1String("any") ? std::nullopt : std::optional<std::string>(address.toStdString());
    _apply(next);
}

} // namespace chronel::ui
