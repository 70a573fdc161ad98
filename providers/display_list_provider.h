#pragma once

#include "models/display/display_profiles.h"
#include "services/server/display_directory.h"
#include "services/server/display_info.h"
#include "services/settings/settings_store.h"

#include <QMetaObject>
#include <QObject>

#include <QCollator>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace chronel::services {
class ChronelServer;
} // namespace chronel::services

namespace chronel::providers {

class ServerNotifier;

// The displays connected to the current viewer server, each with the name and the role the operator
// gave it, named ones first in the order of their names, then by first contact: a display that
// reloads finds its place again. Fed by the server's events (a display connects, introduces itself,
// sends its figures, goes), never by asking the displays. Names and roles are kept by display id in
// the preference store under "display_names", so a display finds them again when it reconnects and
// at the next launch; a role is sent to its display whenever it introduces itself or the role
// changes. Lives on the main thread.
class DisplayListNotifier : public QObject {
    Q_OBJECT
public:
    struct Entry {
        services::DisplayInfo display{};
        // Empty when the operator has not named it.
        std::string name{};
        models::DisplayRole role{};
        // When its display id was first heard from in this run (its connection's start while it
        // has none): the order among equal names.
        std::int64_t firstContactAt{};
    };

    static inline const QString namesKey = QStringLiteral("display_names");

    explicit DisplayListNotifier(ServerNotifier &servers, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<Entry> &displays() const { return _displays; }
    [[nodiscard]] int count() const { return static_cast<int>(_displays.size()); }
    [[nodiscard]] int rowOf(std::uint64_t displayId) const;

    // Names the display (every connection of its id, and the id for later); an empty name forgets
    // it. A display that has not introduced itself has no id to keep a name under: nothing happens.
    // A page whose address names it is named so when it introduces itself.
    void rename(std::uint64_t displayId, const std::string &name);
    // Gives the display (every connection of its id, and the id for later) its view and its own
    // blackout, and tells its page. Nothing happens for a display without an id.
    void setRole(std::uint64_t displayId, const models::DisplayRole &role);
    // Shows the display's name (or, unnamed, its address) full screen on it for a few seconds.
    bool identify(std::uint64_t displayId);
    // Shows the text on that display alone, over the show's message, until an empty text hides it;
    // false when it is gone or is not the project's page.
    bool sendMessage(std::uint64_t displayId, const std::string &text, models::MessageColor color);
    // Renames it and gives it its role in one step, what is not given staying as it is.
    services::DisplayChangeOutcome change(std::uint64_t displayId, const services::DisplayChanges &changes);
    // The rows as the server's routes give them, in the list's order.
    [[nodiscard]] std::vector<services::DisplayRow> rows() const;
    // What identify shows on the display.
    [[nodiscard]] static std::string labelOf(const Entry &entry);

signals:
    // Each change of the rows is announced before and after it, as list views need.
    void displayAboutToBeAdded(int row);
    void displayAdded(int row);
    void displayAboutToBeRemoved(int row);
    // A row goes from one place to another (both counted in the list as it is after the move).
    void displayAboutToBeMoved(int from, int to);
    void displayMoved(int from, int to);
    // renamed: its name changed (and maybe more); otherwise what the display said of itself or its
    // role.
    void displayUpdated(int row, bool renamed);
    void displayRemoved(int row);
    void countChanged(int count);

private:
    void _follow(services::ChronelServer *server);
    void _onChanged(const services::DisplayInfo &display);
    void _onClosed(std::uint64_t displayId);
    // Takes the stored name and role of that display id into each of its rows, and puts each where
    // its name now places it.
    void _applyProfile(const std::string &clientId);
    // Moves the row to where the order wants it; its new row.
    int _reposition(int row);
    [[nodiscard]] bool _before(const Entry &a, const Entry &b) const;
    // The id the display goes by; empty when it is unknown or said none.
    [[nodiscard]] std::string _clientIdOf(std::uint64_t displayId) const;
    [[nodiscard]] std::int64_t _firstContactOf(const services::DisplayInfo &display);
    void _loadNames();
    void _saveNames();

    services::ChronelServer *_server = nullptr; // owned by the server holder
    QMetaObject::Connection _changed;
    QMetaObject::Connection _closed;
    std::vector<Entry> _displays;
    models::DisplayProfiles _profiles;
    // First heard from, by display id, for this run.
    std::unordered_map<std::string, std::int64_t> _firstContacts;
    QCollator _collator;
    services::SettingsStore _store;
};

} // namespace chronel::providers
