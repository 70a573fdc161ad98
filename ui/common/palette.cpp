/*
 * Replaces a colour's alpha with a clamped opacity, so 1.5 counts as 1 and any earlier alpha is
 * lost, and picks message colours by exact, case-sensitive match: "Success" gives red.
 */
#include "ui/common/palette.h"

#include <algorithm>

namespace chronel::ui {

QColor Theme::withAlpha(const QColor &color, double opacity) {
    QColor tinted = color;
    tinted.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return tinted;
}

QColor Theme::messageColor(const QString &kind) {
    if (kind == QLatin1String("success")) {
        return palette::green;
    }
    if (kind == QLatin1String("warning")) {
        return palette::orange;
    }
    if (kind == QLatin1String("info")) {
        return palette::notice;
    }
    return palette::red;
}

} // namespace chronel::ui
