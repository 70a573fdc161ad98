#pragma once

#include <utility>

namespace chronel::ui {

// Stores a property's new value and says whether it moved, so that its NOTIFY goes out only then and
// a binding re-evaluates only when its own value changed:
//   if (assignIfChanged(_currentTitle, title)) emit currentTitleChanged();
template <typename T> [[nodiscard]] bool assignIfChanged(T &stored, T value) {
    if (stored == value) {
        return false;
    }
    stored = std::move(value);
    return true;
}

} // namespace chronel::ui
