#pragma once

#include "models/display/display_names.h"
#include "services/server/display_info.h"
#include "services/settings/settings_store.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace chronel::services {
class ChronelServer;
} // namespace chronel::services

namespace chronel::providers {

class ServerNotifier;

// The displays connected to the current viewer server, in the order they came, each with the name
// the operator gave it. Fed by the server's events (a display connects, introduces itself, sends
// its figures, goes), never by asking the displays. The names are kept by display id in the
// preference store under "display_names", so a display finds its name again when it reconnects
// and at the next launch. Lives on the main thread.
class DisplayListNotifier : public QObject {
    Q_OBJECT
public:
    struct Entry {
        services::DisplayInfo display{};
        // Empty when the operator has not named it.
        std::string name{};
    };

    static inline const QString namesKey = QStringLiteral("display_names");

    explicit DisplayListNotifier(ServerNotifier &servers, QObject *parent = nullptr);

    [[nodiscard]] const std::vector<Entry> &displays() const { return _displays; }
    [[nodiscard]] int count() const { return static_cast<int>(_displays.size()); }
    [[nodiscard]] int rowOf(std::uint64_t displayId) const;

    // Names the display (every connection of its id, and the id for later); an empty name forgets
    // it. A display that has not introduced itself has no id to keep a name under: nothing happens.
    void rename(std::uint64_t displayId, const std::string &name);
    // Shows the display's name (or, unnamed, its address) full screen on it for a few seconds.
    bool identify(std::uint64_t displayId);
    // What identify shows on the display.
    [[nodiscard]] static std::string labelOf(const Entry &entry);

signals:
    // Each change of the rows is announced before and after it, as list views need.
    void displayAboutToBeAdded(int row);
    void displayAdded(int row);
    void displayAboutToBeRemoved(int row);
    // renamed: its name changed (and maybe more); otherwise only what the display said of itself.
    void displayUpdated(int row, bool renamed);
    void displayRemoved(int row);
    void countChanged(int count);

private:
    void _follow(services::ChronelServer *server);
    void _onChanged(const services::DisplayInfo &display);
    void _onClosed(std::uint64_t displayId);
    void _loadNames();
    void _saveNames();

    services::ChronelServer *_server = nullptr; // owned by the server holder
    QMetaObject::Connection _changed;
    QMetaObject::Connection _closed;
    std::vector<Entry> _displays;
    models::DisplayNames _names;
    services::SettingsStore _store;
};

} // namespace chronel::providers
