#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The window's colours, in one place: view models pick from them and QML reads them as `Theme`.
namespace palette {
inline const QColor background{0x12, 0x12, 0x12};
inline const QColor surface{0x1E, 0x1E, 0x1E};
inline const QColor primary{0x21, 0x96, 0xF3};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor redButton{0xE5, 0x39, 0x35}; // a filled button's red, a shade darker
inline const QColor yellow{0xFB, 0xC0, 0x2D};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor lightGrey{0xBD, 0xBD, 0xBD};
inline const QColor track{0xE0, 0xE0, 0xE0}; // a progress bar's empty part
inline const QColor text{0xFF, 0xFF, 0xFF};
inline const QColor divider{0xFF, 0xFF, 0xFF, 0x1F};
inline const QColor notice{0x37, 0x47, 0x4F}; // the message bar of a notice that offers an action
} // namespace palette

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor redButton READ redButton CONSTANT)
    Q_PROPERTY(QColor yellow READ yellow CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor lightGrey READ lightGrey CONSTANT)
    Q_PROPERTY(QColor track READ track CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
public:
    using QObject::QObject;
    [[nodiscard]] QColor background() const { return palette::background; }
    [[nodiscard]] QColor surface() const { return palette::surface; }
    [[nodiscard]] QColor primary() const { return palette::primary; }
    [[nodiscard]] QColor green() const { return palette::green; }
    [[nodiscard]] QColor orange() const { return palette::orange; }
    [[nodiscard]] QColor red() const { return palette::red; }
    [[nodiscard]] QColor redButton() const { return palette::redButton; }
    [[nodiscard]] QColor yellow() const { return palette::yellow; }
    [[nodiscard]] QColor grey() const { return palette::grey; }
    [[nodiscard]] QColor lightGrey() const { return palette::lightGrey; }
    [[nodiscard]] QColor track() const { return palette::track; }
    [[nodiscard]] QColor text() const { return palette::text; }
    [[nodiscard]] QColor divider() const { return palette::divider; }

    // A colour at the given opacity (0 to 1), for tints such as the current row's blue at 20 %.
    Q_INVOKABLE static QColor withAlpha(const QColor &color, double opacity);
    // The message bar's background: "success" green, "warning" orange, "info" blue-grey, anything
    // else red.
    Q_INVOKABLE static QColor messageColor(const QString &kind);
};

} // namespace chronel::ui
