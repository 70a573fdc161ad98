#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

namespace chronel::services {

// The secret that remote controllers (HTTP, WebSocket, OSC) must present: 128 random bits from the
// system's generator, as 32 lowercase hexadecimal characters. Made on first launch and kept in its
// own file beside the preferences ("remote_token" in the folder of Chronel.conf), written through a
// temporary file created with mode 0600 and renamed over the old one, so no other user can ever
// read it, not even during a write. A file whose content is not a token is replaced by a new one.
// When the file cannot be written the token still holds for this run (the failure is logged).
// The token itself never reaches a log line. Lives on the main thread.
class RemoteTokenStore : public QObject {
    Q_OBJECT
public:
    // path: the token's file; the default is the one beside the preferences.
    explicit RemoteTokenStore(QString path = defaultPath(), QObject *parent = nullptr);

    [[nodiscard]] QString token() const { return _token; }
    // A new token, saved at once; the previous one stops matching before this returns.
    void regenerate();
    // Compares in constant time for a candidate of the token's length.
    [[nodiscard]] bool matches(QStringView candidate) const;

    [[nodiscard]] QString path() const { return _path; }
    // True when this launch made the token (no file, or one that held no token).
    [[nodiscard]] bool isNew() const { return _isNew; }
    [[nodiscard]] static QString defaultPath();
    [[nodiscard]] static bool isWellFormed(QStringView text);

signals:
    void tokenChanged();

private:
    void _save() const;

    QString _path;
    QString _token;
    bool _isNew = false;
};

} // namespace chronel::services
