#pragma once

#include "models/clock.h"
#include "services/remote/browser_session.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace chronel::services {

// The browser sessions let in by pairing: each a random 128-bit identifier (see secrets.h) that
// only the browser holds, kept here as its SHA-256 with its role, name, address and last contact.
// Kept across restarts in their own file beside the preferences ("browser_sessions"), written as
// the token is (mode 0600, through a temporary file renamed over the old one). An unreadable file
// starts an empty store; entries that do not read are dropped. Lives on the main thread.
class SessionStore : public QObject {
    Q_OBJECT
public:
    // Past this many, opening a session drops the one heard from longest ago.
    static constexpr std::size_t maxSessions = 256;
    static constexpr qsizetype maxNameLength = 64;
    // Last contacts are written to the file at most this often per session (and on any other
    // change), so that a busy browser does not rewrite the file at each request.
    static constexpr std::int64_t contactSaveIntervalMs = 60'000;

    struct Opened {
        // The identifier to hand to the browser, never kept here in the clear.
        QString secret{};
        BrowserSession session{};
    };

    // The clock is not owned and must outlive the store. path: the store's file.
    explicit SessionStore(const models::Clock &clock, QString path = defaultPath(),
                          QObject *parent = nullptr);

    // A new session, saved at once. The name is cleaned (control characters out, trimmed, capped);
    // an empty one becomes "Navigateur".
    [[nodiscard]] Opened open(models::SessionRole role, const QString &name, const QString &address);
    // The session whose identifier this is, or none; nothing that is not an identifier matches.
    [[nodiscard]] const BrowserSession *find(QStringView secret) const;
    [[nodiscard]] const BrowserSession *findById(QStringView id) const;
    // Marks a contact of the session from the address.
    void touch(const QString &id, const QString &address);
    // Closes a session: its identifier stops matching before this returns. False for an unknown id.
    bool revoke(const QString &id);
    // Closes every session; gives how many there were.
    int revokeAll();

    [[nodiscard]] const std::vector<BrowserSession> &sessions() const { return _sessions; }
    [[nodiscard]] QString path() const { return _path; }
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] static QByteArray hashOf(QStringView secret);
    [[nodiscard]] static QString cleanName(const QString &name);

signals:
    // Opened, revoked, renamed or touched sessions (touches as often as they are saved).
    void sessionsChanged();
    // Sent after the sessions are gone from the store: their connections are to close now. The
    // hashes are those of the identifiers the sessions' browsers present.
    void revoked(const QStringList &ids, const QList<QByteArray> &secretHashes);

private:
    void _load();
    void _save();

    const models::Clock &_clock;
    QString _path;
    std::vector<BrowserSession> _sessions;
    // Per session id, the last contact the file holds.
    QHash<QString, std::int64_t> _savedContacts;
};

} // namespace chronel::services
