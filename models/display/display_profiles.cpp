/*
 * Keeps what the operator set for each display, a name and a role, in one bounded list ordered by
 * the age of the last change. Both setters read back the half they do not change and hand the pair
 * to _store, which adds, moves, drops and evicts entries. Loading also goes through _store, one
 * JSON entry at a time in saved order, so a reloaded list obeys the same bounds and forgets in the
 * same order.
 */
#include "models/display/display_profiles.h"

#include <algorithm>
#include <array>

namespace chronel::models {

namespace {

// Strips the space character alone, which is enough because callers run boundedText first and it
// turns tabs and line breaks into spaces. A text of spaces comes back empty, which counts as no
// name.
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

constexpr std::array<std::pair<DisplayView, std::string_view>, 4> viewNames{{
    {DisplayView::full, "full"},
    {DisplayView::timer, "timer"},
    {DisplayView::schedule, "schedule"},
    {DisplayView::next, "next"},
}};

} // namespace

std::string boundedText(std::string_view text, std::size_t maxBytes) {
    std::size_t end = std::min(text.size(), maxBytes);
    // With "aé" (bytes 61 C3 A9) and maxBytes 2, the cut falls before A9, a continuation byte, so
    // end steps back to 1 and "a" remains.
    if (end < text.size()) {
        // Back to the first byte of the sequence the cut falls in.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
            --end;
        }
    }
    std::string bounded(text.substr(0, end));
    // Without the cast, bytes from 0x80 up are negative where char is signed, would compare below
    // 0x20, and accented letters would become spaces.
    std::replace_if(
        bounded.begin(), bounded.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20U || c == '\x7f'; }, ' ');
    return bounded;
}

std::string_view displayViewName(DisplayView view) {
    const auto it = std::find_if(viewNames.begin(), viewNames.end(),
                                 [view](const auto &entry) { return entry.first == view; });
    return it->second;
}

std::optional<DisplayView> displayViewFromName(std::string_view name) {
    const auto it = std::find_if(viewNames.begin(), viewNames.end(),
                                 [name](const auto &entry) { return entry.second == name; });
    return it == viewNames.end() ? std::nullopt : std::optional(it->first);
}

Json DisplayRole::toJson() const {
    return {{"view", view ? Json(std::string(displayViewName(*view))) : Json(nullptr)},
            {"blackout", blackout}};
}

const DisplayProfiles::_Entry *DisplayProfiles::_find(const std::string &id) const {
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [&id](const _Entry &entry) { return entry.id == id; });
    return it == _entries.end() ? nullptr : &*it;
}

// An entry can exist for its role alone, so an empty stored name reads as none.
std::optional<std::string> DisplayProfiles::nameOf(const std::string &id) const {
    const _Entry *entry = _find(id);
    return entry == nullptr || entry->name.empty() ? std::nullopt : std::optional(entry->name);
}

DisplayRole DisplayProfiles::roleOf(const std::string &id) const {
    const _Entry *entry = _find(id);
    return entry == nullptr ? DisplayRole{} : entry->role;
}

// The cut comes before the trim because it can leave a space at the end. Passing the current role
// on keeps it through a renaming.
bool DisplayProfiles::setName(const std::string &id, const std::string &name) {
    return _store(id, trimmed(boundedText(name, maxNameBytes)), roleOf(id));
}

bool DisplayProfiles::setRole(const std::string &id, const DisplayRole &role) {
    return _store(id, nameOf(id).value_or(""), role);
}

bool DisplayProfiles::_store(const std::string &id, const std::string &name, const DisplayRole &role) {
    if (id.empty() || id.size() > maxIdBytes) {
        return false;
    }
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [&id](const _Entry &entry) { return entry.id == id; });
    if (it != _entries.end()) {
        // Giving the same values again does not renew the entry's age.
        if (it->name == name && it->role == role) {
            return false;
        }
        // Erased here and appended below, a changed entry becomes the newest. With no name and a
        // default role it is not appended, so the erasure is the whole change.
        _entries.erase(it);
    } else if (name.empty() && role.isDefault()) {
        return false;
    }
    if (!name.empty() || !role.isDefault()) {
        _entries.push_back({.id = id, .name = name, .role = role});
        // Evicts from the front: at 1001 entries the first one goes and the one just added stays.
        if (_entries.size() > maxEntries) {
            _entries.erase(_entries.begin(), _entries.end() - static_cast<std::ptrdiff_t>(maxEntries));
        }
    }
    return true;
}

Json DisplayProfiles::toJson() const {
    Json list = Json::array();
    for (const _Entry &entry : _entries) {
        Json item{{"id", entry.id}, {"name", entry.name}};
        if (entry.role.view) {
            item["view"] = std::string(displayViewName(*entry.role.view));
        }
        if (entry.role.blackout) {
            item["blackout"] = true;
        }
        list.push_back(std::move(item));
    }
    return list;
}

DisplayProfiles DisplayProfiles::fromJson(const Json &json) {
    DisplayProfiles profiles;
    if (!json.is_array()) {
        return profiles;
    }
    for (const Json &entry : json) {
        if (!entry.is_object()) {
            continue;
        }
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string()) {
            continue;
        }
        const auto name = entry.find("name");
        const auto view = entry.find("view");
        const auto blackout = entry.find("blackout");
        // A member of the wrong type falls back to its default, and the rest of the entry still
        // counts.
        const DisplayRole role{.view = view != entry.end() && view->is_string()
                                           ? displayViewFromName(view->get_ref<const std::string &>())
                                           : std::nullopt,
                               .blackout = blackout != entry.end() && blackout->is_boolean() &&
                                           blackout->get<bool>()};
        // A repeated id with other values replaces the earlier entry and moves to the end; an
        // entry with neither name nor role is not stored.
        profiles._store(id->get<std::string>(),
                        name != entry.end() && name->is_string()
                            ? trimmed(boundedText(name->get_ref<const std::string &>(), maxNameBytes))
                            : std::string(),
                        role);
    }
    return profiles;
}

} // namespace chronel::models
