#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

namespace chronel::providers {
class Container;
class DisplayListNotifier;
} // namespace chronel::providers

namespace chronel::ui {

// The "Écrans" panel: one row per connected display with its name (editable), address, options,
// round trip, clock offset and time since its last message, its role (the view it shows and its
// own blackout, chosen here), and the verb that makes it show its name. While the panel is shown (active),
// the times since the last message are read again every second; nothing else polls.
class ScreensPanelViewModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY countTextChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The views a screen can be given, in the order of viewIndex.
    Q_PROPERTY(QStringList viewChoices READ viewChoices CONSTANT)
    // The colours of a screen's own message, in the order of sendMessage's colorIndex.
    Q_PROPERTY(QStringList messageColors READ messageColors CONSTANT)
public:
    enum Role {
        DisplayIdRole = Qt::UserRole + 1,
        NameRole,      // as the operator gave it; empty when unnamed
        CanRenameRole, // false until the display gave its id
        AddressRole,
        ViewRole,        // "only=timer&scale=1.5", "par défaut" without options
        RttRole,         // "12 ms", "—" until measured
        OffsetRole,      // "+2,5 s", "—" until measured
        ContactRole,     // "il y a 4 s"
        AddressLineRole, // "192.168.1.20 · par défaut"
        FiguresRole,     // "Aller-retour 12 ms · Décalage +2,5 s · il y a 4 s"
        AccessibleRole,  // the row as a screen reader reads it
        ViewIndexRole,   // its role's view in viewChoices; 0: as its address says
        BlackoutRole,    // black on this screen alone
    };
    Q_ENUM(Role)

    explicit ScreensPanelViewModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const;
    [[nodiscard]] QString countText() const { return countText(count()); }
    [[nodiscard]] bool active() const { return _active; }
    void setActive(bool active);

    Q_INVOKABLE void rename(const QString &displayId, const QString &name);
    Q_INVOKABLE void identify(const QString &displayId);
    Q_INVOKABLE void setView(const QString &displayId, int viewIndex);
    Q_INVOKABLE void setBlackout(const QString &displayId, bool blackout);
    // A message on that screen alone, over the show's, in the colour of messageColors' index; an
    // empty text hides it.
    Q_INVOKABLE void sendMessage(const QString &displayId, const QString &text, int colorIndex);

    // The colours a screen's own message can take: "Vert", "Orange", "Rouge".
    [[nodiscard]] static QStringList messageColors();

    [[nodiscard]] static QStringList viewChoices();

    // "1 écran", "3 écrans" (none reads "0 écran").
    [[nodiscard]] static QString countText(int count);
    [[nodiscard]] static QString rttText(std::optional<double> ms);
    [[nodiscard]] static QString offsetText(std::optional<double> ms);
    [[nodiscard]] static QString contactText(std::int64_t ageMs);
    [[nodiscard]] static QString viewText(const std::string &query);

signals:
    void countChanged();
    void countTextChanged();
    void activeChanged();
    void message(const QString &text, const QString &kind, int durationMs);

private:
    void _updateTicking();
    void _refreshContacts();

    providers::Container &_container;
    providers::DisplayListNotifier &_displays;
    QTimer _contactTick;
    bool _active = false;
};

} // namespace chronel::ui
