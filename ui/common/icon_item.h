#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace chronel::ui {

// The window's icons, drawn as vector paths so they need no image files and take any colour and
// size: "timer", "timer_off", "play", "pause", "play_circle", "skip_previous", "skip_next",
// "replay", "share", "settings", "add", "clear_all", "edit", "delete", "warning", "visibility",
// "visibility_off", "bolt", "check", "arrow_back", "dns", "playlist_play", "stop", "content_copy",
// "list", "table_chart", "code", "upload", "download", "upload_file", "import_export", "palette",
// "image", "wallpaper", "close", "folder", "link". An unknown name draws nothing.
class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Icon)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)
public:
    explicit IconItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QString name() const { return _name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return _color; }
    void setColor(const QColor &color);
    [[nodiscard]] bool known() const;

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString _name;
    QColor _color{Qt::white};
};

} // namespace chronel::ui
