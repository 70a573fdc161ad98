/*
 * Holds one token in memory, read from its file at construction or newly made when the file cannot
 * be opened or its content is malformed. matches() looks only at the memory copy, while _save()
 * mirrors it to disk.
 */
#include "services/remote/remote_token_store.h"

#include "services/log.h"
#include "services/remote/private_file.h"
#include "services/remote/secrets.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace chronel::services {

RemoteTokenStore::RemoteTokenStore(QString path, QObject *parent) : QObject(parent), _path(std::move(path)) {
    QFile file(_path);
    if (file.open(QIODevice::ReadOnly)) {
        // 64 bytes are enough for the 32 characters and the newline that _save() adds; trimmed()
        // removes that newline before the length is checked.
        const QString stored = QString::fromLatin1(file.read(64)).trimmed();
        if (isWellFormed(stored)) {
            _token = stored;
            // A file loosened by hand is closed again.
            keepPrivate(_path);
            return;
        }
        logLine(lcRemote(), "⚠️ Télécommande: jeton illisible, un nouveau jeton est créé");
    }
    _token = newSecret();
    _isNew = true;
    _save();
}

QString RemoteTokenStore::defaultPath() {
    const QSettings preferences(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
    // The path comes from where QSettings would keep its file, whether or not that file exists
    // yet.
    return QFileInfo(preferences.fileName()).absolutePath() + QStringLiteral("/remote_token");
}

bool RemoteTokenStore::isWellFormed(QStringView text) {
    return isWellFormedSecret(text);
}

void RemoteTokenStore::regenerate() {
    _token = newSecret();
    _save();
    logLine(lcRemote(), "🔑 Télécommande: nouveau jeton créé, l'ancien ne fonctionne plus");
    // Comes last, so a slot that calls token() gets the new one.
    emit tokenChanged();
}

bool RemoteTokenStore::matches(QStringView candidate) const {
    return equalInConstantTime(_token, candidate);
}

void RemoteTokenStore::_save() const {
    const QString error = writePrivately(_path, _token.toLatin1() + '\n');
    if (!error.isEmpty()) {
        logLine(lcRemote(), QStringLiteral("❌ Télécommande: impossible d'enregistrer le jeton dans %1: %2")
                                .arg(_path, error));
    }
}

} // namespace chronel::services
