/*
 * Decides whether a request names this machine, and whether it comes from a page of another
 * origin. requestAuthority() finds the name the request gives, splitAuthority() reduces it to a
 * bare host, and accepts() compares that with the operator's extra names, the machine's own names
 * and its addresses. The own names are worked out once, in the constructor, while the addresses
 * are kept in a list that _acceptsAddress() renews when it meets one it does not know.
 */
#include "services/server/host_policy.h"

#include "services/log.h"
#include "services/remote/osc_drop_log.h"

#include <QHostInfo>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>

namespace chronel::services {

namespace {

// A host as an authority names it: the name or address without its port, lowercase, one trailing
// dot taken off; an IPv6 literal without its brackets.
struct NamedHost {
    QString host{};
    // Chooses the check in accepts(): an IPv6 literal when set, a name or an IPv4 address
    // otherwise.
    bool bracketed = false;
};

// Checks the form alone, as the port's value is not used. An empty text passes, so "host:" is read
// as "host".
bool isPort(QByteArrayView text) {
    return text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nothing when the authority is malformed (an unbracketed IPv6 literal, a port that is no number).
std::optional<NamedHost> splitAuthority(const QByteArray &authority) {
    NamedHost named;
    QByteArray host = authority;
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0) {
            return std::nullopt;
        }
        // For "[::1]:8080" this is ":8080"; the brackets may be followed by nothing or by a port,
        // so "[::1]x" is malformed.
        const QByteArray rest = host.mid(close + 1);
        if (!rest.isEmpty() && (!rest.startsWith(':') || !isPort(QByteArrayView(rest).sliced(1)))) {
            return std::nullopt;
        }
        named.bracketed = true;
        host = host.mid(1, close - 1);
    } else if (const qsizetype colon = host.indexOf(':'); colon >= 0) {
        // Cut at the first colon, a bare "fe80::1" leaves ":1" as its port, which is no number;
        // this is how unbracketed IPv6 is turned away.
        if (!isPort(QByteArrayView(host).sliced(colon + 1))) {
            return std::nullopt;
        }
        host.truncate(colon);
    }
    // Done after the port is cut, so that "host.:80" loses its dot too.
    if (!named.bracketed && host.endsWith('.')) {
        host.chop(1);
    }
    // Reached by ":80", "." and "[]" as well as by an empty authority.
    if (host.isEmpty()) {
        return std::nullopt;
    }
    named.host = QString::fromLatin1(host).toLower();
    return named;
}

// A first sieve on digits and dots; _acceptsName() leaves it to QHostAddress to say whether they
// form an address.
bool looksLikeIpv4(const QString &host) {
    return std::all_of(host.begin(), host.end(),
                       [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
}

// The interfaces' link-local addresses can carry a scope, as in "fe80::1%eth0", that a request's
// address lacks; both sides lose it before they are compared.
QHostAddress withoutScope(QHostAddress address) {
    address.setScopeId(QString());
    return address;
}

} // namespace

std::optional<QByteArray> requestAuthority(const HttpRequest &request) {
    if (!request.target.startsWith('/') && request.target != "*") {
        // Absolute form: its authority counts, whatever the Host header says.
        QByteArray authority = request.target.mid(request.target.indexOf("://") + 3);
        authority.truncate(std::find_if(authority.begin(), authority.end(),
                                        [](char c) { return c == '/' || c == '?' || c == '#'; }) -
                           authority.begin());
        return authority.mid(authority.lastIndexOf('@') + 1);
    }
    for (const auto &[name, value] : request.headers) {
        if (name.compare("host", Qt::CaseInsensitive) == 0) {
            // A Host header that is there but empty gives an empty authority, not none: accepts()
            // refuses it, while it lets a request without the header through.
            return value.trimmed();
        }
    }
    return std::nullopt;
}

bool isFromOtherOrigin(const HttpRequest &request) {
    const QByteArray origin = request.value("origin").trimmed().toLower();
    if (origin.isEmpty()) {
        return false;
    }
    const QByteArray authority = requestAuthority(request).value_or(QByteArray()).toLower();
    return authority.isEmpty() || (origin != "http://" + authority && origin != "https://" + authority);
}

HostPolicy::HostPolicy(const models::Clock &clock, AddressLister addresses, QString hostName)
    : _clock(clock), _listAddresses(std::move(addresses)) {
    if (hostName.isEmpty()) {
        hostName = QHostInfo::localHostName();
    }
    hostName = hostName.toLower();
    // With no host name the list stays empty, or a bare ".local" would be taken for one of ours.
    // "stage" with the domain "example.org" gives "stage", "stage.local" and "stage.example.org".
    if (!hostName.isEmpty()) {
        _ownNames = {hostName, hostName + QStringLiteral(".local")};
        const QString domain = QHostInfo::localDomainName().toLower();
        if (!domain.isEmpty()) {
            _ownNames.append(hostName + u'.' + domain);
        }
    }
}

void HostPolicy::setAddressLister(AddressLister addresses) {
    _listAddresses = std::move(addresses);
    // The time is forgotten along with the addresses, so the new lister is called at the next
    // unknown address instead of after the interval.
    _addresses.clear();
    _listedAt.reset();
}

void HostPolicy::setExtraNames(const QString &names) {
    _extraNames.clear();
    _anyName = false;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &entry : names.split(separators, Qt::SkipEmptyParts)) {
        if (entry == u'*') {
            // Kept as a flag, so extraNames() does not show the "*".
            _anyName = true;
        } else if (const std::optional<NamedHost> named = splitAuthority(entry.toLatin1())) {
            _extraNames.append(named->host);
        }
    }
}

bool HostPolicy::accepts(const HttpRequest &request) {
    const std::optional<QByteArray> authority = requestAuthority(request);
    if (!authority) {
        return true;
    }
    const std::optional<NamedHost> named = splitAuthority(*authority);
    // A malformed authority is refused even when every name is accepted. Extra names are tried
    // first and hold no brackets, so they match IPv6 literals too.
    if (named && (_anyName || _extraNames.contains(named->host) ||
                  (named->bracketed ? _acceptsIpv6(named->host) : _acceptsName(named->host)))) {
        return true;
    }
    if (_refusals != nullptr) {
        _refusals->log(
            QStringLiteral("⚠️ Serveur: requête pour « %1 » refusée (421), ce nom ne désigne pas "
                           "cette machine ; ajoutez-le aux « Autres noms de la machine » du serveur "
                           "(ou --allowed-hosts)")
                .arg(QString::fromLatin1(authority->left(100))));
    }
    return false;
}

bool HostPolicy::_acceptsName(const QString &host) {
    if (host == u"localhost" || host.endsWith(u".localhost") || _ownNames.contains(host)) {
        return true;
    }
    if (looksLikeIpv4(host)) {
        const QHostAddress address(host);
        return address.protocol() == QAbstractSocket::IPv4Protocol && _acceptsAddress(address);
    }
    return false;
}

bool HostPolicy::_acceptsIpv6(const QString &literal) {
    const QHostAddress address(literal);
    // The protocol check refuses an IPv4 address in brackets, and text that is no address at all.
    return address.protocol() == QAbstractSocket::IPv6Protocol && _acceptsAddress(address);
}

bool HostPolicy::_acceptsAddress(const QHostAddress &address) {
    if (address.isLoopback() || _isOwnAddress(address)) {
        return true;
    }
    const std::int64_t now = _clock.nowMs();
    // Listed at 10000, an unknown address is refused without a new listing until 11999; at 12000
    // the addresses are listed again.
    if (_listedAt && now - *_listedAt < refreshIntervalMs) {
        return false;
    }
    _listedAt = now;
    _addresses = _listAddresses ? _listAddresses() : QList<QHostAddress>{};
    return _isOwnAddress(address);
}

bool HostPolicy::_isOwnAddress(const QHostAddress &address) const {
    const QHostAddress plain = withoutScope(address);
    return std::any_of(_addresses.begin(), _addresses.end(), [&](const QHostAddress &own) {
        return withoutScope(own).isEqual(plain, QHostAddress::TolerantConversion);
    });
}

HttpReply HostPolicy::refusal() {
    return HttpReply::text(421, "Misdirected Request");
}

QList<QHostAddress> HostPolicy::systemAddresses() {
    return QNetworkInterface::allAddresses();
}

} // namespace chronel::services
