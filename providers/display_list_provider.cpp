/*
 * Keeps an ordered list of displays in step with the events of whichever server is current. A
 * server change empties the list and replays the new server's displays through the same path as
 * later events, so there is one way in for a row. An event either refreshes the figures of a known
 * row or, when the display id is new, goes on to look up the stored name and role, move the row
 * and send the role out. Operator changes take the same last steps: profiles first, then the
 * store, then each row that carries the id. Rows are looked up again by connection id after
 * anything that may move them, because a row number holds only until the next move, insertion or
 * removal.
 */
#include "providers/display_list_provider.h"

#include "providers/server_provider.h"
#include "services/log.h"
#include "services/server/chronel_server.h"

#include <algorithm>

namespace chronel::providers {

namespace {

// Ids heard from in one run are kept for the order; past this many, those of displays gone go.
constexpr std::size_t maxFirstContacts = 4 * models::DisplayProfiles::maxEntries;

} // namespace

DisplayListNotifier::DisplayListNotifier(ServerNotifier &servers, QObject *parent)
    : QObject(parent), _collator(QLocale(QLocale::French, QLocale::France)) {
    // "Écran 2" before "Écran 10", "régie" beside "Régie".
    _collator.setNumericMode(true);
    _collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Loaded before the first _follow, which may already bring in displays: their names and roles
    // are read from the profiles, and a name asked by a page would otherwise be saved over the
    // stored ones.
    _loadNames();
    connect(&servers, &ServerNotifier::stateChanged, this, &DisplayListNotifier::_follow);
    _follow(&servers.state());
}

void DisplayListNotifier::_follow(services::ChronelServer *server) {
    // On the first call both handles are still empty, and disconnecting an empty handle does
    // nothing.
    disconnect(_changed);
    disconnect(_closed);
    // The previous server closed its displays as it went; anything left of it is stale.
    if (!_displays.empty()) {
        // From the last row to the first, so each announced number is still right when its row
        // goes: with three rows, 2, 1, 0.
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
    // Displays that connected before the signals were hooked up raise no event here, so they are
    // replayed as if they had just changed.
    for (const services::DisplayInfo &display : server->displays()) {
        _onChanged(display);
    }
}

int DisplayListNotifier::rowOf(std::uint64_t displayId) const {
    const auto it = std::find_if(_displays.begin(), _displays.end(),
                                 [displayId](const Entry &entry) { return entry.display.id == displayId; });
    return it == _displays.end() ? -1 : static_cast<int>(it - _displays.begin());
}

// A strict order, as the searches and moves need: named before unnamed, then the collator, then
// first contact, then connection id. Names differing only in case, such as "régie" and "Régie",
// compare equal and fall through to first contact, and the id settles two contacts at the same
// time.
bool DisplayListNotifier::_before(const Entry &a, const Entry &b) const {
    if (a.name.empty() != b.name.empty()) {
        return !a.name.empty();
    }
    if (!a.name.empty()) {
        const int order = _collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name));
        if (order != 0) {
            return order < 0;
        }
    }
    if (a.firstContactAt != b.firstContactAt) {
        return a.firstContactAt < b.firstContactAt;
    }
    return a.display.id < b.display.id;
}

// The first time stored for an id wins, since try_emplace leaves an existing entry alone: an id
// seen at 1000 that reconnects at 5000 still gets 1000, and so its old place.
std::int64_t DisplayListNotifier::_firstContactOf(const services::DisplayInfo &display) {
    if (display.clientId.empty()) {
        return display.connectedAt;
    }
    // Pruning happens only when a new id meets a full table. Ids still carried by a row are kept,
    // so the table can stay above the limit while that many are connected.
    if (_firstContacts.size() >= maxFirstContacts && !_firstContacts.contains(display.clientId)) {
        std::erase_if(_firstContacts, [this](const auto &entry) {
            return std::none_of(_displays.begin(), _displays.end(),
                                [&entry](const Entry &row) { return row.display.clientId == entry.first; });
        });
    }
    return _firstContacts.try_emplace(display.clientId, display.connectedAt).first->second;
}

int DisplayListNotifier::_reposition(int row) {
    const auto from = _displays.begin() + row;
    // Where it goes among the others, in the list without it.
    int to = 0;
    // Counting the others that go before it gives its final index directly, provided those others
    // are already in order.
    for (auto it = _displays.begin(); it != _displays.end(); ++it) {
        if (it != from && _before(*it, *from)) {
            ++to;
        }
    }
    if (to == row) {
        return row;
    }
    emit displayAboutToBeMoved(row, to);
    // Rotating shifts the rows in between by one and keeps their order. With A B X, moving row 2
    // to 0 gives X A B; with X A B, moving row 0 to 2 gives A B X.
    if (to < row) {
        std::rotate(_displays.begin() + to, from, from + 1);
    } else {
        std::rotate(from, from + 1, _displays.begin() + to + 1);
    }
    emit displayMoved(row, to);
    return to;
}

void DisplayListNotifier::_onChanged(const services::DisplayInfo &display) {
    const int row = rowOf(display.id);
    // Figures come every second from every display: the profile is looked up only when the id
    // changes.
    const bool newId =
        row < 0 || _displays[static_cast<std::size_t>(row)].display.clientId != display.clientId;
    if (row >= 0) {
        // Only what the display says of itself is replaced; the name, role and first contact of
        // the row stay.
        _displays[static_cast<std::size_t>(row)].display = display;
        if (!newId) {
            emit displayUpdated(row, false);
            return;
        }
    } else {
        // The row enters without a name even if its id has one stored: _applyProfile works on rows
        // already in the list, and moves this one to its named place just after.
        const Entry entry{.display = display, .firstContactAt = _firstContactOf(display)};
        const auto at = std::find_if(_displays.begin(), _displays.end(),
                                     [&](const Entry &other) { return _before(entry, other); });
        const int added = static_cast<int>(at - _displays.begin());
        emit displayAboutToBeAdded(added);
        _displays.insert(at, entry);
        emit displayAdded(added);
        emit countChanged(count());
    }
    // Without an id there is no profile to look up and no role to send. When the display gives its
    // id later, newId is true and the steps below run then.
    if (display.clientId.empty()) {
        return;
    }
    // The name its address gives it, as the operator would have typed it; but a page cannot make
    // the list forget the names the operator gave.
    if (!display.askedName.empty() && _profiles.hasRoomFor(display.clientId) &&
        _profiles.setName(display.clientId, display.askedName)) {
        _saveNames();
    }
    _applyProfile(display.clientId);
    if (_server != nullptr) {
        _server->sendRole(display.id, _profiles.roleOf(display.clientId));
    }
}

// Several connections can share one id, for example two tabs of the same browser, and each has its
// own row to update.
void DisplayListNotifier::_applyProfile(const std::string &clientId) {
    const std::string name = _profiles.nameOf(clientId).value_or("");
    const models::DisplayRole role = _profiles.roleOf(clientId);
    // The connection ids are gathered first because _reposition reorders the list, which would
    // make a direct walk skip or repeat rows.
    std::vector<std::uint64_t> ids;
    for (const Entry &entry : _displays) {
        if (entry.display.clientId == clientId) {
            ids.push_back(entry.display.id);
        }
    }
    for (const std::uint64_t id : ids) {
        const int row = rowOf(id);
        Entry &entry = _displays[static_cast<std::size_t>(row)];
        // Compared before the name is overwritten. The entry reference is not used after
        // _reposition, when that slot may hold another row.
        const bool renamed = entry.name != name;
        entry.name = name;
        entry.role = role;
        entry.firstContactAt = _firstContactOf(entry.display);
        // The move happens while the argument is evaluated, so listeners get the move signals
        // first and then the update with the new row number.
        emit displayUpdated(_reposition(row), renamed);
    }
}

// Only the row goes: the profile and the first contact stay for the display's return. A close for
// an unknown id emits nothing.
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

std::string DisplayListNotifier::_clientIdOf(std::uint64_t displayId) const {
    const int row = rowOf(displayId);
    return row < 0 ? std::string() : _displays[static_cast<std::size_t>(row)].display.clientId;
}

// Without an id (unknown display, or none said yet) the profiles take nothing.
void DisplayListNotifier::rename(std::uint64_t displayId, const std::string &name) {
    const std::string id = _clientIdOf(displayId);
    if (!_profiles.setName(id, name)) {
        return;
    }
    _saveNames();
    _applyProfile(id);
}

void DisplayListNotifier::setRole(std::uint64_t displayId, const models::DisplayRole &role) {
    const std::string id = _clientIdOf(displayId);
    if (!_profiles.setRole(id, role)) {
        return;
    }
    _saveNames();
    _applyProfile(id);
    // The role goes to each connection of the id, not only to the one the operator picked.
    for (const Entry &entry : _displays) {
        if (entry.display.clientId == id && _server != nullptr) {
            _server->sendRole(entry.display.id, role);
        }
    }
}

std::string DisplayListNotifier::labelOf(const Entry &entry) {
    return !entry.name.empty() ? entry.name : "Écran " + entry.display.address.toStdString();
}

bool DisplayListNotifier::identify(std::uint64_t displayId) {
    const int row = rowOf(displayId);
    // The row test comes first and stops the expression, so the list is never indexed with -1.
    return row >= 0 && _server != nullptr &&
           _server->identify(displayId, labelOf(_displays[static_cast<std::size_t>(row)]));
}

bool DisplayListNotifier::sendMessage(std::uint64_t displayId, const std::string &text,
                                      models::MessageColor color) {
    return rowOf(displayId) >= 0 && _server != nullptr && _server->sendMessage(displayId, text, color);
}

services::DisplayChangeOutcome DisplayListNotifier::change(std::uint64_t displayId,
                                                           const services::DisplayChanges &changes) {
    const int row = rowOf(displayId);
    if (row < 0) {
        return services::DisplayChangeOutcome::Unknown;
    }
    if (_clientIdOf(displayId).empty()) {
        return services::DisplayChangeOutcome::Anonymous;
    }
    // Starts from a copy of the current role so that fields not given keep their value: with
    // blackout on and only a view given, blackout stays on. A copy is needed too because rename
    // may move the row, after which the row number above no longer holds.
    models::DisplayRole role = _displays[static_cast<std::size_t>(row)].role;
    if (changes.view) {
        role.view = *changes.view;
    }
    role.blackout = changes.blackout.value_or(role.blackout);
    if (changes.name) {
        rename(displayId, *changes.name);
    }
    setRole(displayId, role);
    return services::DisplayChangeOutcome::Applied;
}

std::vector<services::DisplayRow> DisplayListNotifier::rows() const {
    std::vector<services::DisplayRow> rows;
    rows.reserve(_displays.size());
    for (const Entry &entry : _displays) {
        rows.push_back(
            {.display = entry.display, .name = entry.name, .role = entry.role, .label = labelOf(entry)});
    }
    return rows;
}

// With nothing stored the profiles stay empty. They are assigned only once the text has been
// parsed, so a failure leaves them as they were and the program starts without names.
void DisplayListNotifier::_loadNames() {
    try {
        const std::optional<std::string> text = _store.readText(namesKey);
        if (text) {
            _profiles = models::DisplayProfiles::fromJson(models::parseJson(*text));
        }
    } catch (const std::exception &error) {
        logLine(lcStorage(), std::string("⚠️ Noms des écrans illisibles: ") + error.what());
    }
}

// A failed write is logged and goes no further: the callers still update the rows, so the change
// holds for this run.
void DisplayListNotifier::_saveNames() {
    try {
        _store.writeText(namesKey, models::dumpCompact(_profiles.toJson()));
    } catch (const std::exception &error) {
        logLine(lcStorage(),
                std::string("❌ Erreur lors de la sauvegarde des noms des écrans: ") + error.what());
    }
}

} // namespace chronel::providers
