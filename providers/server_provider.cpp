#include "providers/server_provider.h"

#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/server/chronel_server.h"

namespace chronel::providers {

ServerNotifier::ServerNotifier(Container &container, QObject *parent)
    : QObject(parent), _container(container), _engine(container.roomStateProvider()),
      _server(std::make_unique<services::ChronelServer>(defaultPort, container.clock())) {
    _setupServer(*_server);
    // One subscription for the life of the holder, always towards the current server.
    connect(&_engine, &RoomStateNotifier::stateChanged, this, [this](const models::RoomStatePtr &) {
        if (_server->isRunning()) {
            _server->notifyStateChange(_engine.getSynchronizedState());
        }
    });
}

ServerNotifier::~ServerNotifier() = default;

services::ChronelServer &ServerNotifier::createServer(int port) {
    auto server = std::make_unique<services::ChronelServer>(port, _container.clock());
    _setupServer(*server);
    _server = std::move(server);
    emit stateChanged(_server.get());
    return *_server;
}

void ServerNotifier::_setupServer(services::ChronelServer &server) {
    server.setGetCurrentState([this] { return _engine.getSynchronizedState(); });
}

} // namespace chronel::providers
