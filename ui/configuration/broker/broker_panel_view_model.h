#pragma once

#include "ui/common/property_announcer.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The "Réseau d'événements" panel: the broker the room is published on, the room's name, the topic
// prefix, the user, the password (never shown) and a CA file, and the link's status.
class BrokerPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    Q_PROPERTY(QString room READ room NOTIFY roomChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY prefixChanged)
    Q_PROPERTY(QString user READ user NOTIFY userChanged)
    Q_PROPERTY(QString caFile READ caFile NOTIFY caFileChanged)
    Q_PROPERTY(bool passwordSet READ passwordSet NOTIFY passwordSetChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY statusColorChanged)
    Q_PROPERTY(QString messagesOut READ messagesOut NOTIFY messagesOutChanged)
public:
    explicit BrokerPanelViewModel(QObject *parent = nullptr);

    [[nodiscard]] QString url() const;
    [[nodiscard]] QString room() const;
    [[nodiscard]] QString prefix() const;
    [[nodiscard]] QString user() const;
    [[nodiscard]] QString caFile() const;
    [[nodiscard]] bool passwordSet() const;
    // No broker; connecting; connected; or why not, trying again.
    [[nodiscard]] QString status() const;
    [[nodiscard]] QColor statusColor() const;
    // "12 messages envoyés"; empty without a broker.
    [[nodiscard]] QString messagesOut() const;

    // Takes every field or none; an empty password leaves the one kept. The problem, naming the
    // field, or empty when taken.
    Q_INVOKABLE QString apply(const QString &url, const QString &room, const QString &prefix,
                              const QString &user, const QString &password, const QString &caFile);
    Q_INVOKABLE void forgetPassword();

signals:
    void urlChanged();
    void roomChanged();
    void prefixChanged();
    void userChanged();
    void caFileChanged();
    void passwordSetChanged();
    void statusChanged();
    void statusColorChanged();
    void messagesOutChanged();

private:
    providers::Container &_container;
    // The count of messages moves with every change of the show: read once a second.
    QTimer _refresh;
    PropertyAnnouncer _announcer{
        this,
        {"url", "room", "prefix", "user", "caFile", "passwordSet", "status", "statusColor", "messagesOut"}};
};

} // namespace chronel::ui
