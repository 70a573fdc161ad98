#include "providers/display_list_provider.h"

#include "providers/server_provider.h"
#include "services/log.h"
#include "services/server/chronel_server.h"

#include <algorithm>

namespace chronel::providers {

DisplayListNotifier::DisplayListNotifier(ServerNotifier &servers, QObject *parent) : QObject(parent) {
    _loadNames();
    connect(&servers, &ServerNotifier::stateChanged, this, &DisplayListNotifier::_follow);
    _follow(&servers.state());
}

void DisplayListNotifier::_follow(services::ChronelServer *server) {
    disconnect(_changed);
    disconnect(_closed);
    // The previous server closed its displays as it went; anything left of it is stale.
    if (!_displays.empty()) {
        for (int row = count() - 1; row >= 0; --row) {
            emit displayAboutToBeRemoved(row);
            _displays.erase(_displays.begin() + row);
            emit displayRemoved(row);
        }
        emit countChanged(0);
    }
    _server = server;
    _changed =
        connect(server, &services::ChronelServer::displayChanged, this, &DisplayListNotifier::_onChanged);
    _closed = connect(server, &services::ChronelServer::displayClosed, this, &DisplayListNotifier::_onClosed);
    for (const services::DisplayInfo &display : server->displays()) {
        _onChanged(display);
    }
}

int DisplayListNotifier::rowOf(std::uint64_t displayId) const {
    const auto it = std::find_if(_displays.begin(), _displays.end(),
                                 [displayId](const Entry &entry) { return entry.display.id == displayId; });
    return it == _displays.end() ? -1 : static_cast<int>(it - _displays.begin());
}

void DisplayListNotifier::_onChanged(const services::DisplayInfo &display) {
    const auto nameOf = [this](const std::string &id) {
        return id.empty() ? std::string() : _names.nameOf(id).value_or("");
    };
    const int row = rowOf(display.id);
    if (row >= 0) {
        // Figures come every second from every display: the name is looked up only when the id
        // changes.
        Entry &entry = _displays[static_cast<std::size_t>(row)];
        const bool newId = entry.display.clientId != display.clientId;
        const std::string name = newId ? nameOf(display.clientId) : entry.name;
        const bool renamed = entry.name != name;
        entry = {.display = display, .name = name};
        emit displayUpdated(row, renamed);
        return;
    }
    const std::string name = nameOf(display.clientId);
    emit displayAboutToBeAdded(count());
    _displays.push_back({.display = display, .name = name});
    emit displayAdded(count() - 1);
    emit countChanged(count());
}

void DisplayListNotifier::_onClosed(std::uint64_t displayId) {
    const int row = rowOf(displayId);
    if (row < 0) {
        return;
    }
    emit displayAboutToBeRemoved(row);
    _displays.erase(_displays.begin() + row);
    emit displayRemoved(row);
    emit countChanged(count());
}

void DisplayListNotifier::rename(std::uint64_t displayId, const std::string &name) {
    const int row = rowOf(displayId);
    if (row < 0) {
        return;
    }
    const std::string id = _displays[static_cast<std::size_t>(row)].display.clientId;
    if (!_names.setName(id, name)) {
        return;
    }
    _saveNames();
    const std::string kept = _names.nameOf(id).value_or("");
    for (std::size_t other = 0; other < _displays.size(); ++other) {
        if (_displays[other].display.clientId == id) {
            _displays[other].name = kept;
            emit displayUpdated(static_cast<int>(other), true);
        }
    }
}

std::string DisplayListNotifier::labelOf(const Entry &entry) {
    return !entry.name.empty() ? entry.name : "Écran " + entry.display.address.toStdString();
}

bool DisplayListNotifier::identify(std::uint64_t displayId) {
    const int row = rowOf(displayId);
    return row >= 0 && _server != nullptr &&
           _server->identify(displayId, labelOf(_displays[static_cast<std::size_t>(row)]));
}

void DisplayListNotifier::_loadNames() {
    try {
        const std::optional<std::string> text = _store.readText(namesKey);
        if (text) {
            _names = models::DisplayNames::fromJson(models::parseJson(*text));
        }
    } catch (const std::exception &error) {
        logLine(lcStorage(), std::string("⚠️ Noms des écrans illisibles: ") + error.what());
    }
}

void DisplayListNotifier::_saveNames() {
    try {
        _store.writeText(namesKey, models::dumpCompact(_names.toJson()));
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                std::string("❌ Erreur lors de la sauvegarde des noms des écrans: ") + error.what());
    }
}

} // namespace chronel::providers
