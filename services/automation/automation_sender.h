#pragma once

#include "models/automation/action_templates.h"
#include "models/automation/automation_rules.h"
#include "models/clock.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QUdpSocket;

namespace chronel::services {

// One action that did not reach its target, for the operator's list.
struct AutomationFailure {
    std::int64_t atMs{};
    // The rule's place in the list, from 0; -1 for the state feed.
    int rule{};
    // "osc 127.0.0.1:9000/lights/cue", "http POST http://10.0.0.5/cue".
    QString target{};
    QString reason{};
};

// Sends the actions of the rules without ever waiting: an OSC message is one datagram handed to
// the system, an HTTP request is started and answered later, given up after two seconds, its
// redirections not followed. Each rule may send at most ratePerSecond actions a second (with a
// burst of as many) and keep at most maxPendingPerRule requests unanswered; what goes past either
// cap is dropped and listed as a failure, so a dead or slow target never piles work up. Lives on
// the main thread.
class AutomationSender : public QObject {
    Q_OBJECT
public:
    static constexpr int httpTimeoutMs = 2000;
    static constexpr int ratePerSecond = 20;
    static constexpr int maxPendingPerRule = 8;
    static constexpr std::size_t failuresKept = 10;

    // The clock is not owned and must outlive the sender.
    explicit AutomationSender(const models::Clock &clock, QObject *parent = nullptr);
    ~AutomationSender() override;

    // The action of the rule at that place, its templates filled from the values.
    void send(int rule, const models::AutomationAction &action, const models::TemplateValues &values);
    // The state feed: a datagram to a receiver, past the rules' caps (it sends once a second and on
    // changes only).
    void sendDatagram(const std::string &host, int port, const std::string &datagram);
    // The rules were replaced: their caps start again.
    void forgetRules();

    // The last failures, the latest first.
    [[nodiscard]] const std::deque<AutomationFailure> &failures() const { return _failures; }
    [[nodiscard]] int pendingRequests() const;

signals:
    void failuresChanged();
    // Every datagram written and every request answered without a fault.
    void delivered(int rule);

private:
    struct _RuleBudget {
        double tokens = ratePerSecond;
        std::int64_t refilledAtMs = 0;
        int pending = 0;
    };
    // Whether the rule may send one more now; counts it when it may.
    bool _take(int rule, const QString &target);
    void _sendOsc(int rule, const models::OscAction &action, const models::TemplateValues &values);
    bool _write(int rule, const QString &target, const std::string &host, int port,
                const std::string &datagram);
    void _sendHttp(int rule, const models::HttpAction &action, const models::TemplateValues &values);
    void _answered(QNetworkReply *reply, int rule, const QString &target, std::uint64_t generation);
    void _fail(int rule, const QString &target, const QString &reason);

    const models::Clock &_clock;
    QUdpSocket *_udp;             // owned as a child
    QNetworkAccessManager *_http; // owned as a child
    QHash<int, _RuleBudget> _budgets;
    // Bumped by forgetRules: answers to requests of older rules count for no budget.
    std::uint64_t _generation = 0;
    std::deque<AutomationFailure> _failures;
};

} // namespace chronel::services
