/*
 * Mirrors the session store into a list model and turns a chosen role into a pairing code, link
 * and caption. Revoking only asks the store: the rows here change when its sessionsChanged signal
 * arrives and runs the same refresh as the constructor. The three pairing strings are set
 * together, then announced by one signal.
 */
#include "ui/configuration/access/access_view_model.h"

#include "providers/container.h"
#include "providers/server_provider.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/session_store.h"
#include "services/server/chronel_server.h"

#include <QDateTime>

#include <array>

namespace chronel::ui {

namespace {

// createPairing indexes this array and roleNames lists it, so its order ties the label picked to
// the role issued: index 1 is plateau.
constexpr std::array<models::SessionRole, 3> roles = {
    models::SessionRole::regie, models::SessionRole::plateau, models::SessionRole::lecture};

} // namespace

AccessViewModel::AccessViewModel(QObject *parent)
    : QObject(parent), _container(*providers::Container::instance()) {
    services::SessionStore &store = _container.sessionStoreProvider();
    const auto refresh = [this, &store] {
        // The time goes in before the rows, since resetting the model makes views read the contact
        // texts, which depend on it.
        _sessions.setNow(_container.clock().nowMs());
        _sessions.setSessions(store.sessions());
        if (hasSessions() != _hadSessions) {
            _hadSessions = hasSessions();
            emit hasSessionsChanged();
        }
    };
    connect(&store, &services::SessionStore::sessionsChanged, this, refresh);
    refresh();
}

QStringList AccessViewModel::roleNames() {
    QStringList names;
    for (const models::SessionRole role : roles) {
        names.append(SessionListModel::roleLabel(role));
    }
    return names;
}

void AccessViewModel::createPairing(int roleIndex) {
    if (roleIndex < 0 || roleIndex >= static_cast<int>(roles.size())) {
        return;
    }
    const models::SessionRole role = roles[static_cast<std::size_t>(roleIndex)];
    const services::PairingCodes::Pairing pairing = _container.pairingCodesProvider().issue(role);
    const services::ChronelServer &server = _container.serverProvider().state();
    _code = pairing.code;
    // The code stands after the #, a part of the address that browsers do not send in their
    // request.
    _url =
        QStringLiteral("http://%1:%2/pair#%3").arg(server.getLocalIpAddress()).arg(server.port()).arg(_code);
    _text = QStringLiteral("%1 · valable jusqu'à %2")
                .arg(SessionListModel::roleLabel(role),
                     QDateTime::fromMSecsSinceEpoch(pairing.expiresAtMs).toString(QStringLiteral("HH:mm")));
    emit pairingChanged();
}

void AccessViewModel::revoke(const QString &sessionId) {
    _container.sessionStoreProvider().revoke(sessionId);
}

void AccessViewModel::revokeAll() {
    _container.sessionStoreProvider().revokeAll();
}

} // namespace chronel::ui
