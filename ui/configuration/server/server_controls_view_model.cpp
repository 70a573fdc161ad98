/*
 * Turns the state of the server and settings providers into the texts, colours and addresses the
 * panel binds to. Most getters read the providers afresh at each call; the object itself keeps
 * just the port field, the interface list, the selection and the starting flag. Changes from
 * either provider arrive through signals and end in the announcer, which covers the derived
 * properties together, while the port text has its own signal. Starting goes from toggleServer
 * through one event loop turn to _startFinished; stopping takes a confirmation between
 * toggleServer and stopServer.
 */
#include "ui/configuration/server/server_controls_view_model.h"

#include "providers/app_settings_provider.h"
#include "providers/container.h"
#include "providers/server_provider.h"
#include "services/network/network_info.h"
#include "services/network/network_interface_service.h"
#include "services/server/chronel_server.h"
#include "ui/common/palette.h"
#include "ui/common/view_model_support.h"

#include <QPointer>
#include <QTimer>

namespace chronel::ui {

// _container is declared before _portText in the class, so it is already bound when the remembered
// port is read through it. Keep that order, since members are initialised in declaration order.
ServerControlsViewModel::ServerControlsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()),
      _portText(QString::number(providers::ServerNotifier::rememberedPort(_container))) {
    connect(&_container.serverProvider(), &providers::ServerNotifier::runningChanged, this,
            [this](bool isRunning) {
                // The field shows the port really bound (the next free one when the asked one
                // was taken), which is also the one the next start tries.
                if (isRunning) {
                    setPortText(QString::number(_container.serverProvider().state().port()));
                }
                // Announced on a stop as well as on a start; the port field keeps its last text
                // when the server stops.
                _announcer.announce();
            });
    connect(&_container.appSettingsProvider(), &providers::AppSettingsNotifier::stateChanged, this,
            [this] { _announcer.announce(); });
    loadNetwork(services::systemInterfaces);
}

// Starts again from the saved choice each time, so a fallback to the first entry from an earlier
// call is dropped. A saved address that is not in the new list stays selected: selectedIndex then
// gives -1 while shareUrl still uses that address.
void ServerControlsViewModel::loadNetwork(const services::InterfaceEnumerator &enumerate) {
    _localIp = services::NetworkInfo(enumerate).getLocalIpAddress();
    const std::optional<std::string> saved =
        _container.appSettingsProvider().state().selectedNetworkInterface;
    _selectedInterface = saved ? QString::fromStdString(*saved) : QString();
    _interfaces = services::NetworkInterfaceService(enumerate).getAvailableInterfaces();
    if (_selectedInterface.isEmpty() && !_interfaces.empty()) {
        _selectedInterface = _interfaces.front().address; // shown, not saved
    }
    _announcer.announce();
}

bool ServerControlsViewModel::running() const {
    return _container.serverProvider().isRunning();
}

bool ServerControlsViewModel::autoStart() const {
    return _container.appSettingsProvider().state().autoStartServer;
}

QString ServerControlsViewModel::allowedHostNames() const {
    return QString::fromStdString(_container.appSettingsProvider().state().allowedHostNames);
}

void ServerControlsViewModel::setAllowedHostNames(const QString &names) {
    _container.appSettingsProvider().setAllowedHostNames(names.trimmed().toStdString());
}

// The equality test stops a field bound both ways from signalling its own text back. The text is
// kept as typed and is turned into a number when a port is needed.
void ServerControlsViewModel::setPortText(const QString &text) {
    if (text == _portText) {
        return;
    }
    _portText = text;
    emit portTextChanged();
}

QString ServerControlsViewModel::statusText() const {
    return running() ? QStringLiteral("En cours d'exécution") : QStringLiteral("Arrêté");
}

QColor ServerControlsViewModel::statusColor() const {
    return running() ? palette::green : palette::red;
}

QString ServerControlsViewModel::toggleText() const {
    // Tested before running(), so the label keeps saying the start is under way until
    // _startFinished clears the flag, even if the server reports itself running before that.
    if (_isStarting) {
        return QStringLiteral("Démarrage...");
    }
    return running() ? QStringLiteral("Arrêter le serveur") : QStringLiteral("Démarrer le serveur");
}

QString ServerControlsViewModel::toggleIcon() const {
    return running() ? QStringLiteral("stop") : QStringLiteral("play");
}

QColor ServerControlsViewModel::toggleColor() const {
    return running() ? palette::redButton : palette::green;
}

QStringList ServerControlsViewModel::interfaceLabels() const {
    QStringList labels;
    for (const services::NetworkInterfaceInfo &entry : _interfaces) {
        labels.append(entry.toString());
    }
    return labels;
}

int ServerControlsViewModel::selectedIndex() const {
    for (std::size_t i = 0; i < _interfaces.size(); ++i) {
        if (_interfaces[i].address == _selectedInterface) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString ServerControlsViewModel::selectedLine() const {
    return _selectedInterface.isEmpty() ? QString()
                                        : QStringLiteral("Adresse sélectionnée: ") + _selectedInterface;
}

// A text of "9000" gives 9000, while "abc" or an empty field gives defaultPort.
int ServerControlsViewModel::portFromText(const QString &text) {
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok ? port : defaultPort;
}

// Static and fed by its arguments, so the choice of port can be checked without a container. With
// the field at "8080" and a server listening on 8081, the result ends in 8081 while running and in
// 8080 once stopped.
QString ServerControlsViewModel::shareUrl(const QString &address, bool running, int listeningPort,
                                          const QString &portText) {
    const int port = running ? listeningPort : portFromText(portText);
    return QStringLiteral("http://%1:%2").arg(address).arg(port);
}

QString ServerControlsViewModel::shareUrl() const {
    const QString address = _selectedInterface.isEmpty() ? _localIp : _selectedInterface;
    return shareUrl(address, running(), _container.serverProvider().state().port(), _portText);
}

QString ServerControlsViewModel::viewerAddress() const {
    return running() ? shareUrl() + QStringLiteral("/viewer") : QString();
}

void ServerControlsViewModel::setAutoStart(bool value) {
    _container.appSettingsProvider().setAutoStartServer(value);
}

// Takes a position in interfaceLabels, which follows the order of _interfaces; one outside the
// list, such as -1 for no selection, changes nothing. The member is set first because the settings
// handler in the constructor announces but does not read the saved interface back.
void ServerControlsViewModel::selectInterface(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _interfaces.size()) {
        return;
    }
    _selectedInterface = _interfaces[static_cast<std::size_t>(index)].address;
    _announcer.announce();
    _container.appSettingsProvider().setSelectedNetworkInterface(_selectedInterface.toStdString());
}

void ServerControlsViewModel::toggleServer() {
    if (_isStarting) {
        return;
    }
    if (running()) {
        emit stopConfirmationRequested();
        return;
    }
    _isStarting = true;
    _announcer.announce();
    // One turn of the event loop first, so "Démarrage..." is drawn and a second press meets it. The
    // start belongs to the container: it finishes even if the panel is gone by then.
    QPointer<ServerControlsViewModel> self(this);
    providers::Container &container = _container;
    // Read at the press, so an edit made to the field before the deferred start runs does not
    // change the port being asked for.
    const int port = portFromText(_portText);
    // The container is the timer's context object, so the call is dropped if the container goes
    // first and the captured reference is not used after it. The view model is reached through the
    // QPointer, which turns null when the panel is destroyed.
    QTimer::singleShot(0, &container, [self, &container, port] {
        const services::ChronelServer::StartResult started = container.serverProvider().start(port);
        if (self) {
            self->_startFinished(started.error);
        }
    });
}

void ServerControlsViewModel::_startFinished(const std::optional<QString> &error) {
    if (error) {
        emit message(QStringLiteral("Erreur lors du démarrage du serveur: ") + *error,
                     QStringLiteral("error"), errorMessageMs);
    }
    // Cleared on failure as on success; otherwise toggleServer would ignore every later press.
    _isStarting = false;
    _announcer.announce();
}

void ServerControlsViewModel::stopServer() {
    _container.serverProvider().stop();
}

} // namespace chronel::ui
