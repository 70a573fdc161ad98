#pragma once

#include "models/clock.h"
#include "providers/container.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "remote_show.h"
#include "server_test_support.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace chronel::testing {

// A program with remote control on and its server started on the port, for the show API's tests:
// from a clean machine, with the running order A, B, C of 10 s, 20 s and 30 s unless asked for none.
struct ApiShow {
    std::unique_ptr<providers::Container> container{};
    services::ChronelServer *server = nullptr;

    bool start(models::ManualClock &clock, int port, bool withTimers = true) {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        QFile::remove(services::RemoteTokenStore::defaultPath());
        container = std::make_unique<providers::Container>(clock);
        container->remoteControlSettingsProvider().setHttpEnabled(true);
        server = &container->serverProvider().createServer(port);
        return server->start().ok() &&
               (!withTimers || container->roomStateProvider().replaceAllTimers(threeRemoteTimers()).ok());
    }

    void stop() {
        server = nullptr;
        container.reset();
        // The switch is a preference: the next test starts from a clean store.
        QSettings(QStringLiteral("Chronel"), QStringLiteral("Chronel")).clear();
    }

    [[nodiscard]] QByteArray bearer() const {
        return "Authorization: Bearer " + container->remoteTokenProvider().token().toLatin1() + "\r\n";
    }

    // One request on a fresh connection, with its Host and Content-Length and the header lines given.
    RawReply send(const QByteArray &method, const QByteArray &target, const QByteArray &headers,
                  const QByteArray &body = {}) const {
        return exchange(static_cast<quint16>(server->port()),
                        method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                        method == "HEAD");
    }
};

} // namespace chronel::testing
