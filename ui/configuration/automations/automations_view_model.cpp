/*
 * Shows the room's automation rules and turns the panel's edits into commands. addRule,
 * removeRule, setRuleEnabled and applyFeed export the current automations to JSON, alter that copy
 * and pass it whole to _apply, while applyJson passes the text it parsed. _apply reads the form
 * back and dispatches the result, so no edit touches the shared state directly. The rules, feed
 * and JSON are computed afresh from that state, and its stateChanged signal makes the announcer
 * emit for those that moved.
 */
#include "ui/configuration/automations/automations_view_model.h"

#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/automation/automation_sender.h"
#include "ui/common/view_model_support.h"

#include <QDateTime>
#include <QRegularExpression>

namespace chronel::ui {

namespace {

QString actionSummary(const models::AutomationAction &action) {
    if (const auto *osc = std::get_if<models::OscAction>(&action)) {
        return QStringLiteral("OSC %1:%2 %3")
            .arg(QString::fromStdString(osc->host))
            .arg(osc->port)
            .arg(QString::fromStdString(osc->address));
    }
    // std::get throws when the action holds another type, so a further kind of action needs its
    // own branch before this line.
    const auto &http = std::get<models::HttpAction>(action);
    return QStringLiteral("HTTP %1 %2")
        .arg(QString::fromStdString(http.method), QString::fromStdString(http.url));
}

QString ruleSummary(const models::AutomationRule &rule) {
    QStringList actions;
    for (const models::AutomationAction &action : rule.actions) {
        actions << actionSummary(action);
    }
    const QString when = QString::fromUtf8(models::triggerLabel(rule.when).data(),
                                           static_cast<qsizetype>(models::triggerLabel(rule.when).size()));
    // A named rule reads "name : trigger → actions"; an unnamed one starts at its trigger, and one
    // without actions ends in "rien".
    const QString name =
        rule.name.empty() ? QString() : QString::fromStdString(rule.name) + QStringLiteral(" : ");
    return name + when + QStringLiteral(" → ") +
           (actions.isEmpty() ? QStringLiteral("rien") : actions.join(QStringLiteral(" · ")));
}

} // namespace

// The announcer reads the listed properties while it is being constructed, and they go through
// _container, so that member must stay declared before it.
AutomationsViewModel::AutomationsViewModel(QObject *parent)
    : QObject(parent), _container(programContainer()), _announcer(this, {"rules", "feedText", "json"}) {
    connect(&_container.roomStateProvider(), &providers::RoomStateNotifier::stateChanged, this,
            [this] { _announcer.announce(); });
    // Failures come from the sender and not from the room state, so their signal is forwarded
    // directly, without the announcer.
    connect(&_container.automationRunnerProvider().sender(), &services::AutomationSender::failuresChanged,
            this, &AutomationsViewModel::failuresChanged);
}

const models::Automations &AutomationsViewModel::_current() const {
    return *_container.roomStateProvider().state()->automations;
}

QVariantList AutomationsViewModel::rules() const {
    QVariantList list;
    for (const models::AutomationRule &rule : _current().rules) {
        list.append(QVariantMap{{QStringLiteral("summary"), ruleSummary(rule)},
                                {QStringLiteral("enabled"), rule.enabled}});
    }
    return list;
}

QStringList AutomationsViewModel::triggerLabels() const {
    QStringList labels;
    for (const models::AutomationTrigger trigger : models::automationTriggers()) {
        labels << QString::fromUtf8(models::triggerLabel(trigger).data(),
                                    static_cast<qsizetype>(models::triggerLabel(trigger).size()));
    }
    return labels;
}

QString AutomationsViewModel::feedText() const {
    QStringList targets;
    for (const models::OscFeedTarget &target : _current().feed) {
        targets << QStringLiteral("%1:%2").arg(QString::fromStdString(target.host)).arg(target.port);
    }
    return targets.join(QStringLiteral(", "));
}

QString AutomationsViewModel::json() const {
    return QString::fromStdString(models::dumpPretty(models::automationsToJson(_current())));
}

QStringList AutomationsViewModel::failures() const {
    QStringList lines;
    for (const services::AutomationFailure &failure :
         _container.automationRunnerProvider().sender().failures()) {
        const QString time =
            QDateTime::fromMSecsSinceEpoch(failure.atMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        // A negative index marks a failure of the state feed. Rule indexes count from zero but are
        // shown from one: 0 reads "règle 1".
        const QString who = failure.rule < 0 ? QStringLiteral("flux d'état")
                                             : QStringLiteral("règle %1").arg(failure.rule + 1);
        lines << QStringList{time, who, failure.target, failure.reason}.join(QStringLiteral(" · "));
    }
    return lines;
}

bool AutomationsViewModel::addRule(int trigger, const QString &type, const QString &host, const QString &port,
                                   const QString &address, const QString &args, const QString &method,
                                   const QString &url, const QString &body) {
    // trigger is a position in the same list that triggerLabels walks, so the label chosen and the
    // rule's trigger match by index.
    const std::vector<models::AutomationTrigger> &triggers = models::automationTriggers();
    if (trigger < 0 || trigger >= static_cast<int>(triggers.size())) {
        _setError(QStringLiteral("Choisissez un déclencheur"));
        return false;
    }
    models::Json action = models::Json::object();
    action["type"] = type.toStdString();
    if (type == QLatin1String("osc")) {
        bool ok = false;
        const int number = port.trimmed().toInt(&ok);
        action["host"] = host.trimmed().toStdString();
        // A port that does not parse as a number goes in as the text typed, which leaves the
        // verdict to readAutomations in _apply.
        action["port"] = ok ? models::Json(number) : models::Json(port.toStdString());
        action["address"] = address.trimmed().toStdString();
        models::Json list = models::Json::array();
        // Arguments go in as texts, "1" included. Empty pieces are dropped before trimming: "a,,b"
        // gives two arguments, "a, ,b" three, the middle one empty.
        for (const QString &arg : args.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            list.push_back(arg.trimmed().toStdString());
        }
        action["args"] = list;
    } else {
        // Any type other than "osc" gets these fields; the type itself went in as given, for the
        // reader to judge.
        action["method"] = method.toStdString();
        action["url"] = url.trimmed().toStdString();
        action["body"] = body.toStdString();
    }
    models::Json form = models::automationsToJson(_current());
    const std::size_t index = form["rules"].size();
    form["rules"].push_back(
        {{"when", std::string(models::triggerName(triggers[static_cast<std::size_t>(trigger)]))},
         {"actions", models::Json::array({action})}});
    // The size taken before the push is the new rule's index. With three rules already there it is
    // 3, so a fault in "rules[3].actions[0].port" is shown as "port", which is how the form knows
    // it.
    return _apply(form, "rules[" + std::to_string(index) + "].actions[0].");
}

void AutomationsViewModel::removeRule(int index) {
    models::Json form = models::automationsToJson(_current());
    // An index outside the rules dispatches nothing and leaves the error as it was.
    if (index >= 0 && index < static_cast<int>(form["rules"].size())) {
        form["rules"].erase(static_cast<std::size_t>(index));
        _apply(form);
    }
}

void AutomationsViewModel::setRuleEnabled(int index, bool enabled) {
    models::Json form = models::automationsToJson(_current());
    if (index >= 0 && index < static_cast<int>(form["rules"].size())) {
        form["rules"][static_cast<std::size_t>(index)]["enabled"] = enabled;
        _apply(form);
    }
}

bool AutomationsViewModel::applyFeed(const QString &text) {
    models::Json form = models::automationsToJson(_current());
    form["osc_feed"] = models::Json::array();
    for (const QString &entry :
         text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        // The last colon is the one before the port, since an IPv6 host has colons of its own:
        // "[::1]:9001" gives host "::1" and port 9001.
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = colon < 0 ? 0 : entry.mid(colon + 1).toInt(&ok);
        // Without a colon, left(-1) keeps the whole entry as the host and ok stays false, so
        // "localhost" also goes in as the port, as text.
        form["osc_feed"].push_back(
            {{"host", entry.left(colon).remove(QLatin1Char('[')).remove(QLatin1Char(']')).toStdString()},
             {"port", ok ? models::Json(port) : models::Json(entry.toStdString())}});
    }
    return _apply(form);
}

bool AutomationsViewModel::applyJson(const QString &text) {
    try {
        return _apply(models::parseJson(text.toStdString()));
    } catch (const models::JsonFormatError &error) {
        _setError(QStringLiteral("JSON illisible : ") + QString::fromUtf8(error.what()));
        return false;
    }
}

bool AutomationsViewModel::_apply(const models::Json &form, const std::string &fieldPrefix) {
    models::AutomationsRead read = models::readAutomations(form);
    if (!read.automations) {
        std::string field = read.field;
        if (!fieldPrefix.empty() && field.rfind(fieldPrefix, 0) == 0) {
            field.erase(0, fieldPrefix.size());
        }
        _setError(QString::fromStdString(field + " : " + read.error));
        return false;
    }
    // A form that reads well can still be refused by the dispatcher; its reason is then shown
    // without a field name.
    const providers::CommandResult result = _container.showCommandDispatcherProvider().dispatch(
        {.kind = models::ShowCommandKind::Automations, .automations = std::move(read.automations)});
    if (!result.applied()) {
        _setError(QString::fromStdString(result.reason));
        return false;
    }
    // Reached only once the command was applied, so an earlier refusal stays visible until then.
    _setError({});
    return true;
}

void AutomationsViewModel::_setError(const QString &error) {
    if (error != _error) {
        _error = error;
        emit errorChanged();
    }
}

} // namespace chronel::ui
