/*
 * Starts and stops the viewer server and keeps the shared server status in step with it. The
 * running state is read from that status, not from the server, so both actions write it after
 * calling the server. Its change signal is passed on and makes QML read the state and the address
 * again.
 */
#include "ui/widgets/server_controls_view_model.h"

#include "providers/container.h"
#include "providers/server_provider.h"
#include "providers/server_status.h"
#include "services/server/chronel_server.h"
#include "ui/widgets/view_model_support.h"

namespace chronel::ui {

ServerControlsViewModel::ServerControlsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()) {
    connect(&_container.serverStatusProvider(), &providers::ServerStatus::runningChanged, this,
            &ServerControlsViewModel::runningChanged);
}

bool ServerControlsViewModel::running() const {
    return _container.serverStatusProvider().running();
}

QString ServerControlsViewModel::viewerUrl() const {
    return running() ? _container.serverProvider().state().viewerUrl() : QString();
}

void ServerControlsViewModel::startServer() {
    services::ChronelServer &server = _container.serverProvider().state();
    const services::ChronelServer::StartResult started = server.start();
    // Read back from the server, so the status is also right after a failed start, and written
    // before the error message goes out.
    _container.serverStatusProvider().setRunning(server.isRunning());
    if (!started.ok()) {
        emit message(QStringLiteral("Erreur: ") + *started.error, QStringLiteral("error"), 4000);
    }
}

void ServerControlsViewModel::stopServer() {
    _container.serverProvider().state().stop();
    _container.serverStatusProvider().setRunning(false);
}

} // namespace chronel::ui
