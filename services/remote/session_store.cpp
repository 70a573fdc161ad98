/*
 * Keeps browser sessions in memory and mirrors them to a JSON file. open() hands out a secret and
 * keeps only its SHA-256, which find() recomputes from the secret presented; the separate public
 * id serves touch(), revoke() and findById(). Changes go through _save(), which rewrites the whole
 * file and notes in _savedContacts the contact time written for each session, so that touch() can
 * space out its writes. Sessions that end are announced by revoked with their ids and hashes.
 */
#include "services/remote/session_store.h"

#include "models/json_read.h"
#include "services/log.h"
#include "services/remote/private_file.h"
#include "services/remote/secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>

namespace chronel::services {

namespace {

// A larger file is refused as a whole before any of it is read into memory.
constexpr qint64 maxFileBytes = 1024 * 1024;

// Zero-padded to 16 digits, the length that fromJson() requires of an id.
QString newPublicId() {
    const quint64 value = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0'));
}

bool isHexOfLength(const QByteArray &text, qsizetype length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The keys must stay the same as those read by fromJson(), or saved sessions are lost at the next
// start.
models::Json toJson(const BrowserSession &session) {
    return {{"id", session.id.toStdString()},
            {"secret_sha256", session.secretHash.toStdString()},
            {"role", std::string(models::sessionRoleName(session.role))},
            {"name", session.name.toStdString()},
            {"address", session.address.toStdString()},
            {"created_at", session.createdMs},
            {"last_contact", session.lastContactMs}};
}

// An entry without a valid id, hash or role gives nothing. The other fields are optional and fall
// back to a default.
std::optional<BrowserSession> fromJson(const models::Json &entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto text = [&](const char *key) -> std::optional<std::string> {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) {
            return std::nullopt;
        }
        return found->get<std::string>();
    };
    const auto number = [&](const char *key) -> std::int64_t {
        const auto found = entry.find(key);
        // A missing or non-integer time counts as 0, which makes the session the first that open()
        // drops when the store is full.
        return found != entry.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
    };
    const auto id = text("id");
    const auto hash = text("secret_sha256");
    const auto roleName = text("role");
    const auto role = roleName ? models::parseSessionRole(*roleName) : std::nullopt;
    // 64 is the length of a SHA-256 in hexadecimal, as hashOf() writes it, in lowercase.
    if (!id || !hash || !role || !isHexOfLength(QByteArray::fromStdString(*hash), 64) ||
        !isHexOfLength(QByteArray::fromStdString(*id), 16)) {
        return std::nullopt;
    }
    return BrowserSession{.id = QString::fromStdString(*id),
                          .secretHash = QByteArray::fromStdString(*hash),
                          .role = *role,
                          .name = SessionStore::cleanName(QString::fromStdString(text("name").value_or(""))),
                          .address = QString::fromStdString(text("address").value_or("")),
                          .createdMs = number("created_at"),
                          .lastContactMs = number("last_contact")};
}

} // namespace

SessionStore::SessionStore(const models::Clock &clock, QString path, QObject *parent)
    : QObject(parent), _clock(clock), _path(std::move(path)) {
    _load();
}

QString SessionStore::defaultPath() {
    const QSettings preferences(QStringLiteral("Chronel"), QStringLiteral("Chronel"));
    return QFileInfo(preferences.fileName()).absolutePath() + QStringLiteral("/browser_sessions");
}

// Gives 64 lowercase hexadecimal characters. The conversion to Latin-1 loses nothing for a
// well-formed secret, which is plain ASCII.
QByteArray SessionStore::hashOf(QStringView secret) {
    return QCryptographicHash::hash(secret.toLatin1(), QCryptographicHash::Sha256).toHex();
}

// Control and format characters, such as line breaks or marks that reverse the text direction,
// become spaces, and runs of spaces shrink to one: a name with a tab between "Mon" and "Mac"
// becomes "Mon Mac". A name with nothing left gets the default. Names read from the file pass
// through here too.
QString SessionStore::cleanName(const QString &name) {
    QString cleaned;
    for (const QChar c : name) {
        const bool shown = !c.isNonCharacter() && c.category() != QChar::Other_Control &&
                           c.category() != QChar::Other_Format;
        cleaned += shown ? c : QLatin1Char(' ');
    }
    cleaned = cleaned.simplified().left(maxNameLength);
    return cleaned.isEmpty() ? QStringLiteral("Navigateur") : cleaned;
}

SessionStore::Opened SessionStore::open(models::SessionRole role, const QString &name,
                                        const QString &address) {
    // Makes room before adding, so the list does not grow past maxSessions. The session with the
    // oldest contact goes, not the one created first.
    if (_sessions.size() >= maxSessions) {
        const auto oldest =
            std::min_element(_sessions.begin(), _sessions.end(),
                             [](const auto &a, const auto &b) { return a.lastContactMs < b.lastContactMs; });
        // The id and hash are copied out because the erase destroys the session they belong to.
        const QString dropped = oldest->id;
        const QByteArray hash = oldest->secretHash;
        _savedContacts.remove(dropped);
        _sessions.erase(oldest);
        // Sent while the new session is not yet in the list; the _save() below writes the removal
        // and the addition together.
        emit revoked({dropped}, {hash});
    }
    const std::int64_t now = _clock.nowMs();
    // The secret leaves the store only through this return value. It cannot be given again later,
    // since just its hash is kept.
    Opened opened{.secret = newSecret()};
    opened.session = BrowserSession{.id = newPublicId(),
                                    .secretHash = hashOf(opened.secret),
                                    .role = role,
                                    .name = cleanName(name),
                                    .address = address,
                                    .createdMs = now,
                                    .lastContactMs = now};
    _sessions.push_back(opened.session);
    _save();
    logLine(lcRemote(),
            QStringLiteral("🔗 Accès: session « %1 » ouverte (%2) depuis %3")
                .arg(opened.session.name,
                     QString::fromLatin1(models::sessionRoleName(role).data(),
                                         static_cast<qsizetype>(models::sessionRoleName(role).size())),
                     address));
    emit sessionsChanged();
    return opened;
}

// The pointer returned goes into _sessions, so it holds only until a session is added or removed.
// It must not be kept across open(), revoke() or revokeAll().
const BrowserSession *SessionStore::find(QStringView secret) const {
    // Text of the wrong form cannot match, so it is turned away without being hashed.
    if (!isWellFormedSecret(secret)) {
        return nullptr;
    }
    const QByteArray hash = hashOf(secret);
    for (const BrowserSession &session : _sessions) {
        if (equalInConstantTime(QString::fromLatin1(session.secretHash), QString::fromLatin1(hash))) {
            return &session;
        }
    }
    return nullptr;
}

// The pointer has the same short life as the one from find().
const BrowserSession *SessionStore::findById(QStringView id) const {
    for (const BrowserSession &session : _sessions) {
        if (session.id == id) {
            return &session;
        }
    }
    return nullptr;
}

void SessionStore::touch(const QString &id, const QString &address) {
    const auto found =
        std::find_if(_sessions.begin(), _sessions.end(), [&](const BrowserSession &s) { return s.id == id; });
    if (found == _sessions.end()) {
        return;
    }
    found->lastContactMs = _clock.nowMs();
    // Compared before the address is overwritten on the next line.
    const bool moved = found->address != address;
    found->address = address;
    // The contact time in memory is updated on each call, but the file is rewritten only for a new
    // address or once contactSaveIntervalMs has passed since the time last saved. Without this a
    // busy browser would cause a disk write per request.
    if (moved || found->lastContactMs - _savedContacts.value(id, 0) >= contactSaveIntervalMs) {
        _save();
        emit sessionsChanged();
    }
}

// An unknown id changes nothing and sends no signal. The id is read again after the erase, so the
// caller must pass its own copy, not a reference to the id inside the stored session.
bool SessionStore::revoke(const QString &id) {
    const auto found =
        std::find_if(_sessions.begin(), _sessions.end(), [&](const BrowserSession &s) { return s.id == id; });
    if (found == _sessions.end()) {
        return false;
    }
    const QString name = found->name;
    const QByteArray hash = found->secretHash;
    _sessions.erase(found);
    _savedContacts.remove(id);
    _save();
    logLine(lcRemote(), QStringLiteral("🔒 Accès: session « %1 » révoquée").arg(name));
    emit sessionsChanged();
    // Sent after the session has left both the list and _savedContacts, so a slot that looks it up
    // no longer finds it.
    emit revoked({id}, {hash});
    return true;
}

int SessionStore::revokeAll() {
    QStringList ids;
    QList<QByteArray> hashes;
    // Ids and hashes are gathered before the clear, as the signal below needs them.
    for (const BrowserSession &session : _sessions) {
        ids.append(session.id);
        hashes.append(session.secretHash);
    }
    _sessions.clear();
    _savedContacts.clear();
    // Writes the empty list even when there was no session, which also clears from the file any
    // entries that _load() skipped. The log line and signals are kept for a real change.
    _save();
    if (!ids.isEmpty()) {
        logLine(lcRemote(),
                QStringLiteral("🔒 Accès: toutes les sessions sont révoquées (%1)").arg(ids.size()));
        emit sessionsChanged();
        emit revoked(ids, hashes);
    }
    return static_cast<int>(ids.size());
}

void SessionStore::_load() {
    QFile file(_path);
    // No file is the normal state before a first session, so it gives no warning.
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileBytes) {
        logLine(
            lcRemote(),
            QStringLiteral("⚠️ Accès: sessions illisibles dans %1, aucune n'est reprise").arg(_path));
        return;
    }
    keepPrivate(_path);
    const QByteArray bytes = file.readAll();
    models::Json document;
    try {
        document =
            models::parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const models::JsonFormatError &) {
        logLine(
            lcRemote(),
            QStringLiteral("⚠️ Accès: sessions illisibles dans %1, aucune n'est reprise").arg(_path));
        return;
    }
    const auto list = document.is_object() ? document.find("sessions") : document.end();
    // The checks run left to right, so list is dereferenced only once it is known to point at an
    // entry.
    if (!document.is_object() || list == document.end() || !list->is_array()) {
        logLine(
            lcRemote(),
            QStringLiteral("⚠️ Accès: sessions illisibles dans %1, aucune n'est reprise").arg(_path));
        return;
    }
    for (const models::Json &entry : *list) {
        if (_sessions.size() >= maxSessions) {
            break;
        }
        // A bad entry is skipped without losing the others. For a repeated id the first one wins,
        // because touch() and revoke() act on the first match and would never reach a second.
        if (std::optional<BrowserSession> session = fromJson(entry); session && !findById(session->id)) {
            // Must come before the move below, which empties the session's id. It gives touch()
            // the time already on disk to count from.
            _savedContacts.insert(session->id, session->lastContactMs);
            _sessions.push_back(std::move(*session));
        }
    }
}

void SessionStore::_save() {
    models::Json list = models::Json::array();
    for (const BrowserSession &session : _sessions) {
        list.push_back(toJson(session));
        _savedContacts.insert(session.id, session.lastContactMs);
    }
    const models::Json document{{"sessions", list}};
    // The replace handler makes dump() substitute invalid UTF-8 instead of throwing, so one odd
    // name cannot stop the whole list from being saved.
    const QString error = writePrivately(_path, QByteArray::fromStdString(document.dump(
                                                    1, ' ', false, models::Json::error_handler_t::replace)) +
                                                    '\n');
    if (!error.isEmpty()) {
        logLine(
            lcRemote(),
            QStringLiteral("❌ Accès: impossible d'enregistrer les sessions dans %1: %2").arg(_path, error));
    }
}

} // namespace chronel::services
