/*
 * Sorts a container's indexed children and restacks them as one chain, each placed after the row
 * before it; the first is the anchor and isn't moved itself.
 */
#include "ui/common/accessible_order.h"

#include <QQuickItem>

#include <algorithm>
#include <utility>
#include <vector>

namespace chronel::ui {

void AccessibleOrder::followRows(QQuickItem *container) {
    if (container == nullptr) {
        return;
    }
    std::vector<std::pair<int, QQuickItem *>> rows;
    for (QQuickItem *child : container->childItems()) {
        bool isRow = false;
        const int index = child->property("index").toInt(&isRow);
        // A missing property fails the conversion, so that child drops out here, as does one with
        // index -1.
        if (isRow && index >= 0) {
            rows.emplace_back(index, child);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < rows.size(); ++i) {
        rows[i].second->stackAfter(rows[i - 1].second);
    }
}

} // namespace chronel::ui
