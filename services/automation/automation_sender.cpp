/*
 * Sends the rules' actions over UDP or HTTP under limits kept per rule. send picks the transport;
 * both draw on the rule's budget through _take and fill the templates before sending. An OSC
 * message is settled within the call, an HTTP request later in _answered, from the event loop.
 * Faults end in _fail, which logs them and keeps the latest. Budgets are keyed by the rule's place
 * in the list, so forgetRules has to be called when the list is replaced.
 */
#include "services/automation/automation_sender.h"

#include "services/log.h"
#include "services/remote/osc_packet.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>

namespace chronel::services {

namespace {

QString oscTarget(const std::string &host, int port, const std::string &address) {
    return QStringLiteral("osc %1:%2%3")
        .arg(QString::fromStdString(host))
        .arg(port)
        .arg(QString::fromStdString(address));
}

// Judges by the first character that is neither a space nor a newline, without parsing: {"cue":1}
// goes as JSON, GO as plain text.
QByteArray defaultContentType(const std::string &body) {
    const auto first = std::find_if(body.begin(), body.end(), [](char c) { return c != ' ' && c != '\n'; });
    return first != body.end() && (*first == '{' || *first == '[') ? "application/json"
                                                                   : "text/plain; charset=utf-8";
}

// The network's faults in the panel's words; the rarer ones as Qt says them.
QString networkFault(const QNetworkReply &reply) {
    switch (reply.error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connexion refusée");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connexion fermée par la cible");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("hôte introuvable");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("pas de réponse");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("échec de la négociation TLS");
    default:
        return reply.errorString();
    }
}

} // namespace

AutomationSender::AutomationSender(const models::Clock &clock, QObject *parent)
    : QObject(parent), _clock(clock), _udp(new QUdpSocket(this)), _http(new QNetworkAccessManager(this)) {
    // Targets are on the venue's network: no proxy of the desktop is asked or waited for.
    _http->setProxy(QNetworkProxy::NoProxy);
}

AutomationSender::~AutomationSender() {
    // The requests still out are aborted as the manager goes: their answers must not reach a sender
    // whose members are gone already.
    for (QNetworkReply *reply : _http->findChildren<QNetworkReply *>()) {
        // Aborting a reply emits finished, which would otherwise call _answered on this object
        // during its destruction.
        QObject::disconnect(reply, nullptr, this, nullptr);
    }
    // Deleted here rather than left to QObject's cleanup of children, which runs only after this
    // class's own members are destroyed.
    delete _http;
}

void AutomationSender::send(int rule, const models::AutomationAction &action,
                            const models::TemplateValues &values) {
    if (const auto *osc = std::get_if<models::OscAction>(&action)) {
        _sendOsc(rule, *osc, values);
    } else if (const auto *http = std::get_if<models::HttpAction>(&action)) {
        _sendHttp(rule, *http, values);
    }
}

// Requests already out are not aborted: their outcome is still reported under the old rule number,
// but the new generation keeps them from lowering the count of a new rule at that place.
void AutomationSender::forgetRules() {
    _budgets.clear();
    ++_generation;
}

int AutomationSender::pendingRequests() const {
    int pending = 0;
    for (const _RuleBudget &budget : _budgets) {
        pending += budget.pending;
    }
    return pending;
}

// A token bucket: time refills it, up to ratePerSecond, and a send costs one token. At 20 a second
// a token takes 50 ms, so after a burst of 20 a send 30 ms later finds 0.6 and is refused, and one
// 20 ms after that finds 1.0 and passes.
bool AutomationSender::_take(int rule, const QString &target) {
    const std::int64_t now = _clock.nowMs();
    auto found = _budgets.find(rule);
    if (found == _budgets.end()) {
        found = _budgets.insert(rule, _RuleBudget{.refilledAtMs = now});
    }
    _RuleBudget &budget = *found;
    // A clock set back counts as no time passed; a negative refill would take tokens away.
    const double refill =
        static_cast<double>(std::max<std::int64_t>(0, now - budget.refilledAtMs)) * ratePerSecond / 1000.0;
    budget.tokens = std::min<double>(ratePerSecond, budget.tokens + refill);
    // Moved on even when the send is refused: the time so far is already in tokens and would
    // otherwise be counted twice.
    budget.refilledAtMs = now;
    if (budget.tokens < 1.0) {
        _fail(rule, target,
              QStringLiteral("débit maximal dépassé (%1 envois par seconde)").arg(ratePerSecond));
        return false;
    }
    budget.tokens -= 1.0;
    return true;
}

void AutomationSender::_sendOsc(int rule, const models::OscAction &action,
                                const models::TemplateValues &values) {
    const QString target = oscTarget(action.host, action.port, action.address);
    if (!_take(rule, target)) {
        return;
    }
    std::vector<models::OscValue> args;
    args.reserve(action.args.size());
    for (const models::OscValue &arg : action.args) {
        args.push_back(models::fillOscArgument(arg, values));
    }
    // The token is spent by now, so a message that cannot be encoded still counts towards the
    // rule's rate.
    const std::string datagram = encodeOscMessage(action.address, args);
    if (datagram.empty()) {
        _fail(rule, target, QStringLiteral("message OSC impossible à écrire"));
        return;
    }
    if (_write(rule, target, action.host, action.port, datagram)) {
        emit delivered(rule);
    }
}

// Rule -1 marks the state feed in the failures. It has no budget, and a success emits no
// delivered.
void AutomationSender::sendDatagram(const std::string &host, int port, const std::string &datagram) {
    (void)_write(-1, oscTarget(host, port, {}), host, port, datagram);
}

bool AutomationSender::_write(int rule, const QString &target, const std::string &host, int port,
                              const std::string &datagram) {
    // QHostAddress reads numeric addresses only and looks up no names, so a host name is refused
    // here.
    const QHostAddress address(QString::fromStdString(host));
    if (address.isNull()) {
        _fail(rule, target, QStringLiteral("adresse IP invalide"));
        return false;
    }
    // Success means that the system took the datagram; UDP does not tell whether it arrived.
    if (_udp->writeDatagram(datagram.data(), static_cast<qint64>(datagram.size()), address,
                            static_cast<quint16>(port)) < 0) {
        _fail(rule, target, QStringLiteral("envoi UDP impossible : ") + _udp->errorString());
        return false;
    }
    return true;
}

void AutomationSender::_sendHttp(int rule, const models::HttpAction &action,
                                 const models::TemplateValues &values) {
    const QUrl url(QString::fromStdString(models::fillUrl(action.url, values)), QUrl::StrictMode);
    // The query is left out, so values filled into it do not show in the log or the failures list.
    const QString target =
        QStringLiteral("http %1 %2")
            .arg(QString::fromStdString(action.method), url.toDisplayString(QUrl::RemoveQuery));
    // Checked before _take, so a request dropped for a full queue costs no token. value() gives a
    // default budget, with nothing pending, for a rule not seen yet.
    if (_budgets.value(rule).pending >= maxPendingPerRule) {
        _fail(rule, target,
              QStringLiteral("file d'attente pleine (%1 requêtes sans réponse)").arg(maxPendingPerRule));
        return;
    }
    if (!_take(rule, target)) {
        return;
    }
    if (!url.isValid() || url.host().isEmpty()) {
        _fail(rule, target, QStringLiteral("adresse invalide une fois remplie"));
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(httpTimeoutMs);
    // A redirection then comes back as a plain 3xx answer, which _answered lists as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const std::string body = models::fillTemplates(action.body, values);
    bool typed = false;
    for (const auto &[name, value] : action.headers) {
        // Header names ignore case, so a rule's own content-type is recognised in any spelling and
        // not overridden by the default below.
        typed = typed || QByteArray::fromStdString(name).toLower() == "content-type";
        request.setRawHeader(
            QByteArray::fromStdString(name),
            QByteArray::fromStdString(models::fillTemplates(value, values, models::TemplateEscape::oneLine)));
    }
    if (!typed && !body.empty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, defaultContentType(body));
    }
    QNetworkReply *reply = _http->sendCustomRequest(request, QByteArray::fromStdString(action.method),
                                                    QByteArray::fromStdString(body));
    // Counted before control returns to the event loop, where finished arrives, so _answered finds
    // the request in the count.
    ++_budgets[rule].pending;
    const std::uint64_t generation = _generation;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, rule, target, generation] { _answered(reply, rule, target, generation); });
}

void AutomationSender::_answered(QNetworkReply *reply, int rule, const QString &target,
                                 std::uint64_t generation) {
    // The reply is still emitting finished, so it is deleted later from the event loop and not
    // here.
    reply->deleteLater();
    if (generation == _generation) {
        if (auto found = _budgets.find(rule); found != _budgets.end() && found->pending > 0) {
            --found->pending;
        }
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The transfer timeout aborts the reply, which Qt reports as a cancelled operation. Tested
    // before the status, because a target may send 200 and then stall in the body.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        _fail(rule, target, QStringLiteral("pas de réponse en %1 s").arg(httpTimeoutMs / 1000));
    } else if (status >= 300 && status < 400) {
        _fail(rule, target, QStringLiteral("redirection non suivie (HTTP %1)").arg(status));
    } else if (status >= 400) {
        // Qt reports these answers as errors too; testing the status first gives the operator the
        // number, such as HTTP 404. Without any answer the status is 0 and the network error below
        // decides.
        _fail(rule, target, QStringLiteral("HTTP %1").arg(status));
    } else if (reply->error() != QNetworkReply::NoError) {
        _fail(rule, target, networkFault(*reply));
    } else {
        emit delivered(rule);
    }
}

void AutomationSender::_fail(int rule, const QString &target, const QString &reason) {
    logLine(lcAutomation(), QStringLiteral("Automatisation: échec %1 : %2").arg(target, reason));
    // Newest at the front, so trimming from the back drops the oldest: the eleventh failure pushes
    // out the first.
    _failures.push_front({.atMs = _clock.nowMs(), .rule = rule, .target = target, .reason = reason});
    while (_failures.size() > failuresKept) {
        _failures.pop_back();
    }
    emit failuresChanged();
}

} // namespace chronel::services
