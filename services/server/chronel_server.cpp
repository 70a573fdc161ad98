/*
 * Ties the listening front, the routes and the display hub into one server and runs their start
 * and stop. The front receives requests and calls back into the routes for the check of the head,
 * the body limit and the answer, while the hub relays its display signals through this object.
 * Starting binds first and builds the routes afterwards; stopping closes the front, then the
 * displays.
 */
#include "services/server/chronel_server.h"

#include "services/log.h"

#include <QFileInfo>

namespace chronel::services {

// Members are initialised in the order the header declares them, whatever the order here. The
// front comes last because it is given the hub and the refusal log and its callbacks use the
// routes; keep it declared after them.
ChronelServer::ChronelServer(int port, const models::Clock &clock, ServerLimits limits, QObject *parent)
    : QObject(parent), _port(port), _clock(clock), _limits(limits), _remote(clock, _limits),
      _refusals(clock, QStringLiteral("⚠️ Serveur: %1 autres connexions refusées non journalisées")),
      _routes(_getCurrentState, clock, _remote, _limits),
      _displays(clock, _limits, _getCurrentState, _remote, _refusals),
      _front(
          clock, _limits,
          [this](const HttpRequest &request, const QHostAddress &peer) {
              return _routes.checkHead(request, peer);
          },
          [this](const HttpRequest &request) { return _routes.maxBodyBytes(request); },
          [this](const RouteRequest &request) { return _routes.answer(request); }, _displays, _refusals) {
    _routes.hosts().setRefusalLog(&_refusals);
    _routes.setHosting(&_hosting);
    connect(&_displays, &DisplayHub::displayChanged, this, &ChronelServer::displayChanged);
    connect(&_displays, &DisplayHub::displayClosed, this, &ChronelServer::displayClosed);
}

// Shuts down while every member still exists, and without the log line that stop() writes.
ChronelServer::~ChronelServer() {
    _shutDown();
}

ChronelServer::StartResult ChronelServer::start() {
    if (isRunning()) {
        logLine(lcServer(), "Serveur déjà en cours d'exécution");
        return {};
    }
    // A failed bind returns before any route is built, and start() may be called again.
    if (std::optional<QString> error = _front.listen(_port)) {
        return {.error = std::move(error)};
    }
    // No request is read before the routes are built: the loop has not run since the bind.
    _routes.build(_mountHostedImages());
    logLine(lcServer(), QStringLiteral("Serveur démarré sur http://0.0.0.0:%1").arg(_port));
    logLine(lcServer(), QStringLiteral("Viewer disponible sur http://localhost:%1/viewer").arg(_port));
    return {};
}

QString ChronelServer::_mountHostedImages() {
    const FileHostingService::Result images = _hosting.getImagesDirectory();
    // The service remembers the directory even when it could not make it, so a later start must
    // look for itself.
    const QString error = !images.ok() ? *images.error
                          : !QFileInfo(images.value).isDir()
                              ? QStringLiteral("répertoire absent: ") + images.value
                              : QString();
    if (!error.isEmpty()) {
        logLine(lcServer(), QStringLiteral("⚠️ Serveur: Impossible de monter /hosted_images/: ") + error);
        return {};
    }
    logLine(lcServer(), "📁 Serveur: Fichiers hébergés disponibles sur /hosted_images/");
    return images.value;
}

void ChronelServer::stop() {
    _shutDown();
    logLine(lcServer(), "Serveur arrêté");
}

void ChronelServer::_shutDown() {
    // The front goes first, so that no new connection comes in while the displays are being
    // closed.
    _front.close();
    _displays.closeAll();
}

QString ChronelServer::getLocalIpAddress() const {
    // Enumerated afresh on each call, so the address follows network changes. A failed enumeration
    // ends in the same fallback as finding no usable address.
    const InterfaceEnumeration found = _enumerate();
    if (!found.error) {
        for (const InterfaceAddresses &interface : found.interfaces) {
            for (const QHostAddress &address : interface.addresses) {
                if (isUsableIpv4(address)) {
                    return address.toString();
                }
            }
        }
    }
    return QStringLiteral("localhost");
}

QString ChronelServer::viewerUrl() const {
    return QStringLiteral("http://%1:%2/viewer").arg(getLocalIpAddress()).arg(_port);
}

} // namespace chronel::services
