/*
 * Keeps a loss deadline for each source heard and lets the list of priorities decide whose times
 * count. A new time first expires old sources, then renews its own deadline, then competes for
 * use. The source in use has an entry among those heard, which expiry relies on to notice its
 * loss.
 */
#include "models/timecode/source_selector.h"

#include "models/timecode/frame_count.h"

#include <algorithm>

namespace chronel::models {

std::vector<TimeCodeType> defaultSourcePriority() {
    return {TimeCodeType::ltc, TimeCodeType::artnet, TimeCodeType::rtpMidi, TimeCodeType::proDjLink};
}

SourceSelector::SourceSelector() : _priority(defaultSourcePriority()) {}

// Joins the given list and the default one, keeping first occurrences: rtpMidi given twice yields
// rtpMidi, ltc, artnet, proDjLink. The source in use is not chosen again here.
void SourceSelector::setPriority(const std::vector<TimeCodeType> &priority) {
    std::vector<TimeCodeType> order;
    for (const std::vector<TimeCodeType> &list : {priority, defaultSourcePriority()}) {
        for (const TimeCodeType type : list) {
            if (std::find(order.begin(), order.end(), type) == order.end()) {
                order.push_back(type);
            }
        }
    }
    _priority = std::move(order);
}

std::size_t SourceSelector::_rank(TimeCodeType type) const {
    return std::size_t(std::find(_priority.begin(), _priority.end(), type) - _priority.begin());
}

SourceSelector::Heard *SourceSelector::_find(TimeCodeType type) {
    const auto found =
        std::find_if(_heard.begin(), _heard.end(), [type](const Heard &h) { return h.type == type; });
    return found == _heard.end() ? nullptr : &*found;
}

bool SourceSelector::offer(const TimeCodeSignal &signal, std::int64_t nowMs) {
    // Must come first: a source in use that is past its deadline would otherwise still outrank
    // this one.
    expire(nowMs);
    const std::int64_t lossAt = nowMs + signalLossDelayMs(signal);
    if (Heard *heard = _find(signal.type)) {
        heard->lossAtMs = lossAt;
    } else {
        _heard.push_back({.type = signal.type, .lossAtMs = lossAt});
    }
    // Equality lets the source in use pass its own times.
    if (!_inUse || _rank(signal.type) <= _rank(*_inUse)) {
        _inUse = signal.type;
        return true;
    }
    return false;
}

SourceSelector::Expiry SourceSelector::expire(std::int64_t nowMs) {
    Expiry expiry;
    for (const TimeCodeType type : _priority) {
        // The deadline itself counts as lost: an LTC time at 25 frames a second heard at 1000 ms
        // is lost at 1160.
        if (const Heard *heard = _find(type); heard && heard->lossAtMs <= nowMs) {
            expiry.lost.push_back(type);
        }
    }
    std::erase_if(_heard, [nowMs](const Heard &h) { return h.lossAtMs <= nowMs; });
    if (_inUse && !_find(*_inUse)) {
        const std::vector<TimeCodeType> left = present();
        // The list is in priority order, so its front is the highest source left.
        _inUse = left.empty() ? std::nullopt : std::optional(left.front());
        expiry.inUseChanged = true;
    }
    return expiry;
}

void SourceSelector::clear() {
    _heard.clear();
    _inUse.reset();
}

std::vector<TimeCodeType> SourceSelector::present() const {
    std::vector<TimeCodeType> types;
    for (const TimeCodeType type : _priority) {
        if (std::any_of(_heard.begin(), _heard.end(), [type](const Heard &h) { return h.type == type; })) {
            types.push_back(type);
        }
    }
    return types;
}

std::optional<std::int64_t> SourceSelector::nextLossMs() const {
    if (_heard.empty()) {
        return std::nullopt;
    }
    return std::min_element(_heard.begin(), _heard.end(),
                            [](const Heard &a, const Heard &b) { return a.lossAtMs < b.lossAtMs; })
        ->lossAtMs;
}

} // namespace chronel::models
