/*
 * Backs the timecode panel: the choice of protocols and network interface, the listening button,
 * and the texts about the last signal. The constructor takes its starting state from the stored
 * settings, the ingestor and the interface list. From then on each signal is kept for display and
 * passed to the room state. Protocol and interface choices reach the ingestor only when
 * toggleListening starts it, so a change made while it listens waits for the next start.
 */
#include "ui/widgets/timecode_controls_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/log.h"
#include "services/network/network_interface_service.h"
#include "services/timecode/timecode_ingestor.h"
#include "ui/theme/palette.h"
#include "ui/widgets/view_model_support.h"

#include <QDateTime>
#include <QVariantMap>

namespace chronel::ui {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The size is passed along because a string_view need not end in a zero byte.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

} // namespace

// Uses the system's interfaces; the other constructor lets the caller supply the list from
// elsewhere.
TimeCodeControlsViewModel::TimeCodeControlsViewModel(QObject *parent)
    : TimeCodeControlsViewModel(services::systemInterfaces, parent) {}

TimeCodeControlsViewModel::TimeCodeControlsViewModel(services::InterfaceEnumerator enumerate, QObject *parent)
    : QObject(parent), _container(programContainer()) {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    // Cancelled with the panel.
    connect(&ingestor, &services::TimeCodeIngestor::timeCodeStream, this,
            &TimeCodeControlsViewModel::_onSignal);
    const std::optional<std::string> &stored =
        _container.appSettingsProvider().state().timecodeNetworkInterface;
    // Must come before _loadInterfaces, which falls back to the first interface only while nothing
    // is selected.
    if (stored) {
        _selectedInterface = QString::fromStdString(*stored);
    }
    // Asked of the ingestor, which may already be listening when this model is made; the button's
    // text, icon and colour follow from it.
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
    // Sent even when the selection stays the same, because its index and display text are looked
    // up in the list that was just replaced.
    emit selectedInterfaceChanged();
}

void TimeCodeControlsViewModel::_onSignal(const models::TimeCodeSignal &signal) {
    // Stored before the signal goes out, so a slot that reads signalLines() already gets the new
    // values.
    _lastSignal = signal;
    emit lastSignalChanged();
    _container.roomStateProvider().updateTimecode(signal);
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
    // The field goes by reference, so the three setters share one check, one signal and one log
    // line.
    _setProtocol(_artNet, on);
}

void TimeCodeControlsViewModel::setProDjLink(bool on) {
    _setProtocol(_proDjLink, on);
}

void TimeCodeControlsViewModel::setRtpMidi(bool on) {
    _setProtocol(_rtpMidi, on);
}

// The choice waits for the next start: the running listeners are left as they are.
void TimeCodeControlsViewModel::_setProtocol(bool &choice, bool on) {
    // Setting the same value again neither notifies nor logs.
    if (choice == on) {
        return;
    }
    choice = on;
    emit protocolsChanged();
    _logProtocols();
}

void TimeCodeControlsViewModel::_logProtocols() const {
    logLine(QStringLiteral("Sauvegarde des paramètres TimeCode: Art-Net=") + boolText(_artNet) +
            QStringLiteral(", Pro DJ Link=") + boolText(_proDjLink) + QStringLiteral(", RTP-MIDI=") +
            boolText(_rtpMidi));
}

QString TimeCodeControlsViewModel::protocolCountText(int count) {
    // French keeps the singular for 0 as well as 1: 0 gives "0 protocole sélectionné", 2 gives "2
    // protocoles sélectionnés".
    const bool plural = count > 1;
    return QString::number(count) + (plural ? QStringLiteral(" protocoles") : QStringLiteral(" protocole")) +
           (plural ? QStringLiteral(" sélectionnés") : QStringLiteral(" sélectionné"));
}

QString TimeCodeControlsViewModel::protocolCountText() const {
    // Each choice counts as 0 or 1, so Art-Net and RTP-MIDI without Pro DJ Link make 2.
    return protocolCountText(int(_artNet) + int(_proDjLink) + int(_rtpMidi));
}

QStringList TimeCodeControlsViewModel::activeProtocolLines() const {
    // Built from the choices as they stand, not from what the ingestor was last started with.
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
    return lines;
}

QVariantList TimeCodeControlsViewModel::interfaces() const {
    QVariantList list;
    for (const services::NetworkInterfaceInfo &entry : _interfaces) {
        // The address goes with the label because the selection is held by address, not by
        // position.
        list.append(QVariantMap{{QStringLiteral("label"), entry.toString()},
                                {QStringLiteral("address"), entry.address}});
    }
    return list;
}

// The position of the selected address in interfaces(), or -1 when nothing is selected or no
// listed interface has it. If two entries share an address, the first one wins.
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
    // No selection reads "Toutes"; the matching value that toggleListening hands to the ingestor
    // is "any".
    return _selectedInterface.value_or(QStringLiteral("Toutes"));
}

QStringList TimeCodeControlsViewModel::diagnosticLines() const {
    return {QStringLiteral("• Port UDP 6454 ouvert"), QStringLiteral("• Interface: ") + interfaceText(),
            QStringLiteral("• Vérifiez les logs de debug pour plus de détails")};
}

QStringList TimeCodeControlsViewModel::signalLines(const models::TimeCodeSignal &signal) {
    // Instants are whole milliseconds, so the microsecond digits never show.
    const QDateTime received = QDateTime::fromMSecsSinceEpoch(signal.timestamp, Qt::LocalTime);
    return {QStringLiteral("Type: TimeCodeType.") + text(models::timeCodeTypeName(signal.type)),
            QStringLiteral("TC: ") + QString::fromStdString(signal.tc),
            QStringLiteral("FPS: ") + text(models::frameRateName(signal.fps)),
            QStringLiteral("Drop Frame: ") + boolText(signal.drop),
            QStringLiteral("Source: ") + QString::fromStdString(signal.source),
            QStringLiteral("Timestamp: ") + received.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
}

// Empty until a first signal arrives, and again once listening has been stopped.
QStringList TimeCodeControlsViewModel::signalLines() const {
    return _lastSignal ? signalLines(*_lastSignal) : QStringList();
}

void TimeCodeControlsViewModel::toggleListening() {
    services::TimeCodeIngestor &ingestor = _container.timeCodeIngestorProvider();
    if (_listening) {
        ingestor.stopListening();
    } else {
        // The choices are handed over before the start, so the listeners open with the current
        // ones.
        ingestor.configureProtocols(_artNet, _selectedInterface.value_or(QStringLiteral("any")), _proDjLink,
                                    _rtpMidi);
        ingestor.startListening();
    }
    // The ingestor counts as listening even when no socket could be bound; its start-error lines
    // tell why, and the diagnostic box points the operator to them.
    _listening = !_listening;
    // After a stop the last signal is dropped, so its lines do not stay on show while nothing is
    // listening. After a start there is nothing to clear.
    if (!_listening && _lastSignal) {
        _lastSignal.reset();
        emit lastSignalChanged();
    }
    emit listeningChanged();
    _container.appSettingsProvider().setTimecodeListening(_listening);
}

void TimeCodeControlsViewModel::chooseInterface(const QString &address) {
    // Stored even when it is already shown: the first entry shown by default was never stored.
    if (_selectedInterface != address) {
        // An empty selection differs from every address, so a first choice comes through here too.
        _selectedInterface = address;
        emit selectedInterfaceChanged();
    }
    _container.appSettingsProvider().setTimecodeNetworkInterface(address.toStdString());
}

} // namespace chronel::ui
