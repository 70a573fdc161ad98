#include "services/remote/remote_token_store.h"

#include "services/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace chronel::services {

namespace {

constexpr qsizetype tokenLength = 32;

QString newToken() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    QString token;
    for (const quint32 word : words) {
        token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return token;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Writes the whole text to a new file of mode 0600 and renames it over the path.
QString writePrivately(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp";
    ::unlink(temporary.constData());
    const int descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return systemError();
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(descriptor, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            const QString error = systemError();
            ::close(descriptor);
            ::unlink(temporary.constData());
            return error;
        }
        written += result;
    }
    if (::fsync(descriptor) != 0 || ::close(descriptor) != 0 ||
        ::rename(temporary.constData(), target.constData()) != 0) {
        const QString error = systemError();
        ::unlink(temporary.constData());
        return error;
    }
    return {};
}

} // namespace

RemoteTokenStore::RemoteTokenStore(QString path, QObject *parent) : QObject(parent), _path(std::move(path)) {
    QFile file(_path);
    if (file.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromLatin1(file.read(tokenLength + 2)).trimmed();
        if (isWellFormed(stored)) {
            _token = stored;
            // A file loosened by hand is closed again.
            ::chmod(QFile::encodeName(_path).constData(), 0600);
            return;
        }
        logLine(lcRemote(), "⚠️ Télécommande: jeton illisible, un nouveau jeton est créé");
    }
    _token = newToken();
    _isNew = true;
    _save();
}

QString RemoteTokenStore::defaultPath() {
    const QSettings preferences(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
    return QFileInfo(preferences.fileName()).absolutePath() + QStringLiteral("/remote_token");
}

bool RemoteTokenStore::isWellFormed(QStringView text) {
    if (text.size() != tokenLength) {
        return false;
    }
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

void RemoteTokenStore::regenerate() {
    _token = newToken();
    _save();
    logLine(lcRemote(), "🔑 Télécommande: nouveau jeton créé, l'ancien ne fonctionne plus");
    emit tokenChanged();
}

bool RemoteTokenStore::matches(QStringView candidate) const {
    if (candidate.size() != _token.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < _token.size(); ++i) {
        difference |= static_cast<char16_t>(_token[i].unicode() ^ candidate[i].unicode());
    }
    return difference == 0;
}

void RemoteTokenStore::_save() const {
    const QString error = writePrivately(_path, _token.toLatin1() + '\n');
    if (!error.isEmpty()) {
        logLine(lcRemote(), QStringLiteral("❌ Télécommande: impossible d'enregistrer le jeton dans %1: %2")
                                .arg(_path, error));
    }
}

} // namespace chronel::services
