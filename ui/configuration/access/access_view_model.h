#pragma once

#include "ui/configuration/access/session_list_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace chronel::providers {
class Container;
} // namespace chronel::providers

namespace chronel::ui {

// The "Accès" panel: a pairing link for a role (its code, the link shown as a QR code, when it
// expires) and the browsers' sessions, each to revoke, or all at once.
class AccessViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList roleNames READ roleNames CONSTANT)
    Q_PROPERTY(QString pairingCode READ pairingCode NOTIFY pairingChanged)
    Q_PROPERTY(QString pairingUrl READ pairingUrl NOTIFY pairingChanged)
    // "Plateau · valable jusqu'à 21:55", empty without a code.
    Q_PROPERTY(QString pairingText READ pairingText NOTIFY pairingChanged)
    Q_PROPERTY(SessionListModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(bool hasSessions READ hasSessions NOTIFY hasSessionsChanged)
public:
    explicit AccessViewModel(QObject *parent = nullptr);

    // "Régie", "Plateau", "Lecture", in the order createPairing takes them.
    [[nodiscard]] static QStringList roleNames();
    [[nodiscard]] QString pairingCode() const { return _code; }
    [[nodiscard]] QString pairingUrl() const { return _url; }
    [[nodiscard]] QString pairingText() const { return _text; }
    [[nodiscard]] SessionListModel *sessions() { return &_sessions; }
    [[nodiscard]] bool hasSessions() const { return _sessions.rowCount() > 0; }

    // A new code for the role (its index in roleNames); the link names this machine's server.
    Q_INVOKABLE void createPairing(int roleIndex);
    Q_INVOKABLE void revoke(const QString &sessionId);
    Q_INVOKABLE void revokeAll();

signals:
    void pairingChanged();
    void hasSessionsChanged();

private:
    providers::Container &_container;
    SessionListModel _sessions;
    QString _code;
    QString _url;
    QString _text;
    bool _hadSessions = false;
};

} // namespace chronel::ui
