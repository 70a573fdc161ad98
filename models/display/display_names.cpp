/*
 * Keeps the display names as a list ordered by when each was last changed, and bounds text before
 * it is stored. setName is the one way in: fromJson passes its entries through it, so the limits
 * and the order hold for a stored list too. As toJson writes the oldest first, reading that list
 * back restores the same order of forgetting.
 */
#include "models/display/display_names.h"

#include <algorithm>

namespace chronel::models {

namespace {

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string boundedText(std::string_view text, std::size_t maxBytes) {
    // text[end] is the first byte left out; if it is a continuation byte, the cut splits a
    // sequence. A two-byte letter with maxBytes 1 moves end from 1 to 0 and gives an empty text.
    std::size_t end = std::min(text.size(), maxBytes);
    if (end < text.size()) {
        // Back to the first byte of the sequence the cut falls in.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) {
            --end;
        }
    }
    std::string bounded(text.substr(0, end));
    std::replace_if(
        bounded.begin(), bounded.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20U || c == '\x7f'; }, ' ');
    return bounded;
}

std::optional<std::string> DisplayNames::nameOf(const std::string &id) const {
    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [&id](const auto &entry) { return entry.first == id; });
    return it == _entries.end() ? std::nullopt : std::optional(it->second);
}

bool DisplayNames::setName(const std::string &id, const std::string &name) {
    if (id.empty() || id.size() > maxIdBytes) {
        return false;
    }
    // Trimming comes last because the cut can leave a space at the end and control characters have
    // just become spaces.
    const std::string bounded = trimmed(boundedText(name, maxNameBytes));
    const auto it = std::find_if(_entries.begin(), _entries.end(),
                                 [&id](const auto &entry) { return entry.first == id; });
    if (it != _entries.end()) {
        if (it->second == bounded) {
            return false;
        }
        // A renamed entry is taken out and appended again, which makes it the newest; giving the
        // same name again leaves its place as it was.
        _entries.erase(it);
    } else if (bounded.empty()) {
        return false;
    }
    if (!bounded.empty()) {
        _entries.emplace_back(id, bounded);
        if (_entries.size() > maxEntries) {
            _entries.erase(_entries.begin(), _entries.end() - static_cast<std::ptrdiff_t>(maxEntries));
        }
    }
    return true;
}

Json DisplayNames::toJson() const {
    Json list = Json::array();
    for (const auto &[id, name] : _entries) {
        list.push_back({{"id", id}, {"name", name}});
    }
    return list;
}

DisplayNames DisplayNames::fromJson(const Json &json) {
    DisplayNames names;
    if (!json.is_array()) {
        return names;
    }
    for (const Json &entry : json) {
        if (!entry.is_object()) {
            continue;
        }
        const auto id = entry.find("id");
        const auto name = entry.find("name");
        if (id != entry.end() && id->is_string() && name != entry.end() && name->is_string()) {
            // With a repeated id the later entry wins, and an empty name removes the earlier one.
            names.setName(id->get<std::string>(), name->get<std::string>());
        }
    }
    return names;
}

} // namespace chronel::models
