/*
 * Undoes and redoes changes to the timer list. applyInverse picks the handler for the kind of
 * step, which builds a new list and leaves the given one unchanged, and returns it with the step
 * that reverses what was just done. Feeding that step back in therefore alternates between undo
 * and redo. Timers are found by id, since positions may have shifted in between.
 */
#include "models/timer_list_undo.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <unordered_set>

namespace chronel::models {

namespace {

using Timers = std::vector<Chronel>;

Timers::const_iterator find(const Timers &timers, const std::string &id) {
    return std::find_if(timers.begin(), timers.end(), [&id](const Chronel &timer) { return timer.id == id; });
}

// One pass over the list, whatever the number of timers: the positions ascend, so the timers of the
// list and those put back merge in order.
AppliedInverse insert(const Timers &current, const InsertTimers &step) {
    // The views point into the ids of current and step, which both outlive this set.
    std::unordered_set<std::string_view> ids;
    ids.reserve(current.size() + step.timers.size());
    for (const Chronel &timer : current) {
        ids.insert(timer.id);
    }
    Timers timers;
    timers.reserve(current.size() + step.timers.size());
    RemoveTimers inverse;
    std::size_t next = 0;
    for (const auto &[index, timer] : step.timers) {
        // The insertion fails for an id already in the list or earlier in the step. Skipped timers
        // stay out of the inverse, so a redo won't remove a timer this step didn't add.
        if (!ids.insert(timer.id).second) {
            continue;
        }
        // Copies current timers until the result reaches the recorded position: A, D with B at 1
        // and C at 2 becomes A, B, C, D. A position past the end runs out of timers and appends.
        while (timers.size() < index && next < current.size()) {
            timers.push_back(current[next++]);
        }
        timers.push_back(timer);
        inverse.ids.push_back(timer.id);
    }
    timers.insert(timers.end(), current.begin() + static_cast<std::ptrdiff_t>(next), current.end());
    return {.timers = makeTimerList(std::move(timers)), .inverse = std::move(inverse)};
}

AppliedInverse remove(const Timers &current, const RemoveTimers &step) {
    const std::unordered_set<std::string_view> ids(step.ids.begin(), step.ids.end());
    Timers timers;
    timers.reserve(current.size());
    InsertTimers inverse;
    for (std::size_t index = 0; index < current.size(); ++index) {
        const Chronel &timer = current[index];
        if (ids.contains(timer.id)) {
            // The index is that of the list before any removal, which is what insert expects:
            // taking B and C out of A, B, C, D records 1 and 2.
            inverse.timers.emplace_back(index, timer);
        } else {
            timers.push_back(timer);
        }
    }
    return {.timers = makeTimerList(std::move(timers)), .inverse = std::move(inverse)};
}

AppliedInverse restoreTimer(const TimerList &current, const RestoreTimer &step) {
    const auto found = find(*current, step.previous.id);
    if (found == current->end()) {
        // With the timer gone, the list stays as it is and the same step is handed back as its own
        // inverse.
        return {.timers = current, .inverse = step};
    }
    Timers timers = *current;
    Chronel &slot = timers[static_cast<std::size_t>(std::distance(current->begin(), found))];
    // The present fields must be moved out before the slot is overwritten, or the redo would lose
    // them.
    RestoreTimer inverse{.previous = std::move(slot)};
    slot = step.previous;
    return {.timers = makeTimerList(std::move(timers)), .inverse = std::move(inverse)};
}

AppliedInverse move(const TimerList &current, const MoveTimer &step) {
    const auto found = find(*current, step.id);
    if (found == current->end()) {
        return {.timers = current, .inverse = step};
    }
    Timers timers = *current;
    const auto from = std::distance(current->begin(), found);
    Chronel moved = std::move(timers[static_cast<std::size_t>(from)]);
    timers.erase(timers.begin() + from);
    // The limit is taken after the erase, so the index means the final position: moving A to 3 in
    // A, B, C, D gives B, C, D, A, with 0 as the way back.
    const auto to = static_cast<std::ptrdiff_t>(std::min(step.index, timers.size()));
    timers.insert(timers.begin() + to, std::move(moved));
    return {.timers = makeTimerList(std::move(timers)),
            .inverse = MoveTimer{.id = step.id, .index = static_cast<std::size_t>(from)}};
}

} // namespace

AppliedInverse applyInverse(const TimerList &timers, const TimerListInverse &inverse) {
    // A null list counts as empty, so the handlers can dereference it.
    const TimerList current = timers ? timers : emptyTimerList();
    return std::visit(
        [&current](const auto &step) -> AppliedInverse {
            using Step = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<Step, InsertTimers>) {
                return insert(*current, step);
            } else if constexpr (std::is_same_v<Step, RemoveTimers>) {
                return remove(*current, step);
            } else if constexpr (std::is_same_v<Step, RestoreTimer>) {
                return restoreTimer(current, step);
            } else if constexpr (std::is_same_v<Step, MoveTimer>) {
                return move(current, step);
            } else {
                // This branch takes whatever the tests above did not, now just RestoreList; a new
                // kind of step needs its own test before it.
                return {.timers = step.timers ? step.timers : emptyTimerList(),
                        .inverse = RestoreList{.timers = current}};
            }
        },
        inverse);
}

} // namespace chronel::models
