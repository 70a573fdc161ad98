#pragma once

#include "services/server/chronel_server.h"
#include "services/server/server_limits.h"

#include <QObject>

#include <memory>
#include <optional>

namespace chronel::providers {

class Container;
class RoomStateNotifier;

// Holds the current viewer server. The one made at creation is for the port the server last bound
// (kept in the machine preferences), 8080 the first time, and not started; a server for another
// port replaces it through createServer. Whenever a server starts, the port it bound is remembered
// for the next launch, so that the displays find it again where they left it. Every server it holds reads the
// show through the engine's synchronized state, and every engine change is pushed to the current server's
// displays as a freshly synchronized state. Every server it holds takes the remote commands of authenticated
// controllers while the HTTP switch is on, and applies them through the container's dispatcher. Lives on the
// main thread.
//
// It is the one place that starts and stops the server (the server panel, the start at launch, the
// headless run), and says when it runs.
class ServerNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
public:
    static constexpr int defaultPort = 8080;

    explicit ServerNotifier(Container &container, QObject *parent = nullptr);

    // The port the next start tries first: the last one bound, 8080 when none was.
    [[nodiscard]] static int rememberedPort(Container &container);
    ~ServerNotifier() override;

    [[nodiscard]] services::ChronelServer &state() const { return *_server; }

    // Makes a new server for the port the current one. The previous one is dropped: callers stop
    // it first (a running one is closed as it goes).
    // The limits are the server's defaults unless a caller (a benchmark) needs others.
    services::ChronelServer &createServer(int port, const services::ServerLimits &limits = {});

    // Starts the current server, or a new one for the port given. Already running: nothing to do,
    // and the port given is ignored. On success the port bound is remembered for the next launch.
    services::ChronelServer::StartResult start(std::optional<int> port = std::nullopt);
    // The start at launch: starts the server when the operator's preference asks for it.
    void startIfAutoStart();
    void stop();
    [[nodiscard]] bool isRunning() const;

signals:
    void stateChanged(chronel::services::ChronelServer *server);
    void runningChanged(bool running);

private:
    void _setupServer(services::ChronelServer &server);

    Container &_container;
    RoomStateNotifier &_engine;
    std::unique_ptr<services::ChronelServer> _server;
};

} // namespace chronel::providers
