#pragma once

#include "ui/common/qr_matrix.h"

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// A QR code of a text: black square modules on white, inside a white margin, scaled to the item.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QString text() const { return _text; }
    void setText(const QString &text);
    [[nodiscard]] int margin() const { return _margin; }
    void setMargin(int margin);
    // Modules per side; 0 when nothing is drawn.
    [[nodiscard]] int moduleCount() const { return _matrix.size; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void marginChanged();

private:
    QString _text;
    int _margin = 10;
    QrMatrix _matrix;
};

} // namespace chronel::ui
