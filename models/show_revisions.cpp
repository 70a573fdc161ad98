/*
 * Numbers the edits of the show by comparing the state before a change with the state after it.
 * advanced copies the current numbers, gives one new stamp to each part that differs (single
 * timers, the list, the settings, the look) and moves the show's own number if any part did. The
 * caller gets a new value; the old one and its shared map are left untouched.
 */
#include "models/show_revisions.h"

#include "models/room_state.h"

#include <algorithm>

namespace chronel::models {

namespace {

bool samePresets(const std::vector<MessagePreset> &a, const std::vector<MessagePreset> &b) {
    // With both ends given, lists of different lengths are unequal; the order of the presets
    // counts too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const MessagePreset &x, const MessagePreset &y) {
                          return x.text == y.text && x.color == y.color;
                      });
}

bool sameSettings(const RoomState &a, const RoomState &b) {
    // What is not compared here moves no number: a change of the automations or the sounds alone
    // leaves the revisions as they are.
    return a.autoAdvance == b.autoAdvance && a.blackout == b.blackout && a.overtime == b.overtime &&
           a.onTheClock == b.onTheClock && a.fullBlackout == b.fullBlackout &&
           a.plannedStartMinutes == b.plannedStartMinutes && samePresets(a.messagePresets, b.messagePresets);
}

bool sameLook(const ViewerCustomization &a, const ViewerCustomization &b) {
    return a.logoUrl == b.logoUrl && a.backgroundUrl == b.backgroundUrl &&
           a.backgroundColor == b.backgroundColor && a.logoScale == b.logoScale &&
           a.logoPosition == b.logoPosition && a.showCurrentTime == b.showCurrentTime &&
           a.showTimecode == b.showTimecode;
}

} // namespace

std::uint64_t ShowRevisions::timer(const std::string &id) const {
    if (!timers) {
        return 0;
    }
    const auto found = timers->find(id);
    return found == timers->end() ? 0 : found->second;
}

ShowRevisions ShowRevisions::advanced(const RoomState &before, const RoomState &after) const {
    ShowRevisions next = *this;
    // Shared by everything that changes in this step. If show is 7 and both a timer and a setting
    // change, the timer, the list, the settings and the show all become 8.
    const std::uint64_t stamp = show + 1;
    bool changed = false;
    // The list is shared until an edit builds a new one: a state with the same list is no edit of it.
    if (before.timers != after.timers) {
        auto stamps = std::make_shared<std::unordered_map<std::string, std::uint64_t>>();
        const std::vector<Chronel> &old = *before.timers;
        const std::vector<Chronel> &now = *after.timers;
        std::unordered_map<std::string, const Chronel *> previous;
        for (const Chronel &timer : old) {
            // emplace keeps the first timer of a repeated id, as RoomState::indexOf does. The
            // pointers refer to the old list, which before keeps alive.
            previous.emplace(timer.id, &timer);
        }
        bool listChanged = old.size() != now.size();
        for (std::size_t i = 0; i < now.size(); ++i) {
            const Chronel &timer = now[i];
            const auto found = previous.find(timer.id);
            const bool same = found != previous.end() && sameTimer(*found->second, timer);
            // An unchanged timer keeps its old number even if it moved. The method needs this->
            // because the loop variable has the same name.
            stamps->emplace(timer.id, same ? this->timer(timer.id) : stamp);
            // old[i] is read only while listChanged is false, which implies lists of equal length,
            // so the index stays in range. The id test catches pure moves: swapping two timers
            // stamps the list but neither timer.
            listChanged = listChanged || !same || old[i].id != timer.id;
        }
        // A rebuilt list with the same content is no edit: the old map stays shared and the new
        // one is dropped.
        if (listChanged) {
            next.timers = std::move(stamps);
            next.list = stamp;
            changed = true;
        }
    }
    if (!sameSettings(before, after)) {
        next.settings = stamp;
        changed = true;
    }
    if (!sameLook(before.customization, after.customization)) {
        next.look = stamp;
        changed = true;
    }
    if (changed) {
        next.show = stamp;
    }
    return next;
}

} // namespace chronel::models
