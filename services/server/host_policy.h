#pragma once

#include "models/clock.h"
#include "services/server/http_reply.h"
#include "services/server/http_request.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace chronel::services {

class OscDropLog;

// Which names a request may give this server in its Host header (or in an absolute target): this
// machine's own, so that a web page whose DNS name an attacker pointed at this machine (DNS
// rebinding) is refused before any route reads the show or takes a command. Accepted: "localhost"
// and names under ".localhost"; the machine's host name (alone, with ".local", with its domain);
// any loopback address; the machine's addresses (IPv6 ones in brackets); the extra names of the
// operator's setting ("*" there accepts every name). A port may follow any of them. A request
// with no Host at all (HTTP/1.0) is accepted: every browser sends one, so it cannot come from a
// page. Lives on the main thread.
class HostPolicy {
public:
    using AddressLister = std::function<QList<QHostAddress>()>;

    // The clock is not owned and must outlive the policy. The addresses are listed again, at most
    // once per refreshIntervalMs, when a request names an address not seen yet (a new DHCP lease).
    explicit HostPolicy(const models::Clock &clock, AddressLister addresses = systemAddresses,
                        QString hostName = {});

    // Names (or addresses) the machine is also reached by, e.g. the DNS name the venue gives it;
    // separated by commas or spaces, without case, a port after one ignored.
    void setExtraNames(const QString &names);
    [[nodiscard]] const QStringList &extraNames() const { return _extraNames; }
    // Replaces how the machine's addresses are listed (a made-up machine in tests).
    void setAddressLister(AddressLister addresses);
    // Refused names are logged there (a few lines a minute); not owned, may be null.
    void setRefusalLog(OscDropLog *log) { _refusals = log; }

    // Whether the request names this machine; logs a refusal.
    [[nodiscard]] bool accepts(const HttpRequest &request);
    // 421 Misdirected Request: the server does not answer for that name.
    [[nodiscard]] static HttpReply refusal();

    // Every address of the machine's interfaces, loopback and link-local included.
    [[nodiscard]] static QList<QHostAddress> systemAddresses();

    static constexpr std::int64_t refreshIntervalMs = 2'000;

private:
    [[nodiscard]] bool _acceptsName(const QString &host);
    [[nodiscard]] bool _acceptsIpv6(const QString &literal);
    [[nodiscard]] bool _acceptsAddress(const QHostAddress &address);
    [[nodiscard]] bool _isOwnAddress(const QHostAddress &address) const;

    const models::Clock &_clock;
    AddressLister _listAddresses;
    QStringList _ownNames;
    QStringList _extraNames;
    bool _anyName = false;
    QList<QHostAddress> _addresses;
    std::optional<std::int64_t> _listedAt;
    OscDropLog *_refusals = nullptr;
};

// The authority a request names: its absolute target's, else its Host header's (trimmed); none
// when it names none (HTTP/1.0 without Host).
[[nodiscard]] std::optional<QByteArray> requestAuthority(const HttpRequest &request);

// Whether a browser sent the request for a page of another origin than this server's as the
// request names it: an Origin header (browsers send one on every cross-origin request, and on the
// WebSocket handshake) that is not "http://" or "https://" followed by that authority.
[[nodiscard]] bool isFromOtherOrigin(const HttpRequest &request);

} // namespace chronel::services
