#pragma once

#include "models/timecode_signal.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace chronel::models {

// The order sources are tried in when the operator has set none: the audio wire first, then the
// network protocols that carry a show time, and a player's track position last.
[[nodiscard]] std::vector<TimeCodeType> defaultSourcePriority();

// Chooses the one source whose times reach the show. A source is present from its first time until
// it has been silent for its loss delay (signalLossDelayMs of its last time). The source in use
// keeps the show while it is present: a lower one never interrupts it, a higher one takes over as
// soon as it is heard. When the source in use is lost, the highest present one takes over at once.
// Pure: every input says when it happened.
class SourceSelector {
public:
    SourceSelector();

    // The order, highest first. Sources it leaves out follow in the default order; repeats count once.
    void setPriority(const std::vector<TimeCodeType> &priority);
    [[nodiscard]] const std::vector<TimeCodeType> &priority() const { return _priority; }

    // A time came in: true when it is the show's.
    [[nodiscard]] bool offer(const TimeCodeSignal &signal, std::int64_t nowMs);

    // What expire changed.
    struct Expiry {
        std::vector<TimeCodeType> lost{}; // sources no longer present, in priority order
        bool inUseChanged = false;        // another source or none is in use now
    };
    // Drops the sources silent past their loss delay at nowMs.
    Expiry expire(std::int64_t nowMs);
    // Forgets every source.
    void clear();

    [[nodiscard]] std::optional<TimeCodeType> inUse() const { return _inUse; }
    // The present sources, in priority order.
    [[nodiscard]] std::vector<TimeCodeType> present() const;
    // When the next present source will be lost if it stays silent; none while none is present.
    [[nodiscard]] std::optional<std::int64_t> nextLossMs() const;

private:
    struct Heard {
        TimeCodeType type{};
        std::int64_t lossAtMs{};
    };
    [[nodiscard]] std::size_t _rank(TimeCodeType type) const;
    [[nodiscard]] Heard *_find(TimeCodeType type);

    std::vector<TimeCodeType> _priority;
    std::vector<Heard> _heard; // present sources, in no particular order
    std::optional<TimeCodeType> _inUse;
};

} // namespace chronel::models
