/*
 * Encodes the text once, when it changes, and keeps the module matrix for paint to scale and draw
 * on each repaint. An empty matrix leaves a plain white item.
 */
#include "ui/common/qr_code_item.h"

#include <QPainter>

#include <algorithm>

namespace chronel::ui {

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    // Module edges stay sharp: a QR reader wants clean squares.
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text) {
    if (text == _text) {
        return;
    }
    _text = text;
    _matrix = text.isEmpty() ? QrMatrix{} : qrMatrix(text.toStdString());
    // Also notifies moduleCount, so the matrix must be rebuilt before this.
    emit textChanged();
    update();
}

void QrCodeItem::setMargin(int margin) {
    if (margin == _margin) {
        return;
    }
    _margin = std::max(0, margin);
    emit marginChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter) {
    painter->fillRect(boundingRect(), Qt::white);
    if (_matrix.size == 0) {
        return;
    }
    const qreal side = std::min(width(), height()) - 2.0 * _margin;
    if (side <= 0) {
        return;
    }
    // The margin is in item units, not modules. A 300 × 230 item with margin 10 and 21 modules
    // gets side 210, modules of 10 and left 45.
    const qreal module = side / _matrix.size;
    const qreal left = (width() - side) / 2.0;
    const qreal top = (height() - side) / 2.0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < _matrix.size; ++y) {
        for (int x = 0; x < _matrix.size; ++x) {
            if (_matrix.dark(x, y)) {
                // Each square reaches the next one's edge, so no hairline gaps show between them.
                painter->drawRect(QRectF(left + x * module, top + y * module, module, module));
            }
        }
    }
}

} // namespace chronel::ui
