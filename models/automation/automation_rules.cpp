/*
 * Reads the automation rules and the OSC feed from a JSON form, checking each field, and writes
 * them back in the same form. The readers nest as the form does: readAutomations calls rule, which
 * calls action, which picks the OSC or HTTP reader. Each passes down the path of its field, so the
 * first fault thrown names the exact place and ends the whole read. The trigger table serves both
 * directions, giving the names that the reader accepts and the writer puts out.
 */
#include "models/automation/automation_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace chronel::models {

namespace {

struct TriggerRow {
    AutomationTrigger trigger;
    std::string_view name;
    std::string_view label;
};

// The rows must follow the enum's order, because rowOf uses the trigger's value as the index. A
// trigger added in the middle of the enum needs its row at the same place, or the later names and
// labels shift by one.
constexpr std::array<TriggerRow, 12> triggerRows = {{
    {AutomationTrigger::timerLoaded, "timer_loaded", "Un timer est chargé"},
    {AutomationTrigger::timerStarted, "timer_started", "Le timer démarre"},
    {AutomationTrigger::timerPaused, "timer_paused", "Le timer est mis en pause"},
    {AutomationTrigger::warning, "warning", "Le timer passe à l'orange"},
    {AutomationTrigger::danger, "danger", "Le timer passe au rouge"},
    {AutomationTrigger::zero, "zero", "Le timer atteint zéro"},
    {AutomationTrigger::overtime, "overtime", "Le timer entre en dépassement"},
    {AutomationTrigger::messageShown, "message_shown", "Un message est affiché"},
    {AutomationTrigger::messageHidden, "message_hidden", "Le message est masqué"},
    {AutomationTrigger::blackoutOn, "blackout_on", "Le noir est activé"},
    {AutomationTrigger::blackoutOff, "blackout_off", "Le noir est désactivé"},
    {AutomationTrigger::showEnd, "show_end", "Fin du spectacle"},
}};

// The checked access throws std::out_of_range for a trigger without a row.
const TriggerRow &rowOf(AutomationTrigger trigger) {
    return triggerRows.at(static_cast<std::size_t>(trigger));
}

// A fault of one field: thrown inside the reader, caught once at the top.
struct Fault {
    // The path from the top of the form, such as "rules[0].actions[1].port".
    std::string field;
    std::string error;
};

// A single brace is enough, even one that closes nothing, so a half-written template is refused as
// well.
bool hasTemplateMark(std::string_view text) {
    return text.find_first_of("{}") != std::string_view::npos;
}

// The cast matters: std::isspace is undefined for the negative values that a signed char gives for
// accented letters.
bool hasSpace(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
}

// An explicit null counts as an absent key, so both take the default or the "required" fault. The
// pointer leads into the object and is valid only as long as it is.
const Json *member(const Json &object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// "Required" refuses an absent or null value, not an empty string: a caller that needs some
// content checks for it afterwards. The limit counts bytes, so an accented letter in UTF-8 counts
// for two.
std::string text(const Json &object, std::string_view key, const std::string &field, bool required,
                 std::size_t maxBytes = AutomationLimits::maxTextBytes) {
    const Json *value = member(object, key);
    const std::string at = field + "." + std::string(key);
    if (value == nullptr) {
        if (required) {
            throw Fault{at, "valeur requise"};
        }
        return {};
    }
    if (!value->is_string()) {
        throw Fault{at, "texte attendu"};
    }
    std::string read = value->get<std::string>();
    if (read.size() > maxBytes) {
        throw Fault{at, "texte trop long (" + std::to_string(maxBytes) + " octets au plus)"};
    }
    return read;
}

bool isIpv4(std::string_view host) {
    int parts = 0;
    std::size_t start = 0;
    // The bound includes the size itself, so that a trailing dot gives one last empty part and
    // "1.2.3." is refused.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view part = host.substr(start, dot - start);
        // The length and digit tests come before std::stoi, which would throw on letters or on a
        // number too long for an int.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        // After the last part, dot equals the size, so start passes the end and the loop stops.
        start = dot + 1;
    }
    return parts == 4;
}

bool isIpv6(std::string_view host) {
    return host.find(':') != std::string_view::npos && host.size() <= 45 &&
           std::all_of(host.begin(), host.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
           });
}

std::string host(const Json &object, const std::string &field) {
    std::string read = text(object, "host", field, true);
    // A brace would fail the address test too; testing it first gives the operator the precise
    // reason.
    if (hasTemplateMark(read)) {
        throw Fault{field + ".host", "pas de modèle dans l'hôte : l'adresse est celle de la règle"};
    }
    if (!isIpv4(read) && !isIpv6(read)) {
        throw Fault{field + ".host", "adresse IP attendue (ex. 127.0.0.1)"};
    }
    return read;
}

int port(const Json &object, const std::string &field) {
    const Json *value = member(object, "port");
    if (value == nullptr) {
        throw Fault{field + ".port", "valeur requise"};
    }
    // The range is tested on 64 bits before the value is narrowed to int, so 70000 is refused
    // rather than cut. A number written as 8000.0 is a float in JSON and is refused too.
    if (!value->is_number_integer() || value->get<std::int64_t>() < 1 || value->get<std::int64_t>() > 65535) {
        throw Fault{field + ".port", "entier de 1 à 65535 attendu"};
    }
    return value->get<int>();
}

OscAction oscAction(const Json &object, const std::string &field) {
    // Members in braces are evaluated from left to right, so a bad host is reported before a bad
    // port.
    OscAction action{.host = host(object, field), .port = port(object, field)};
    action.address = text(object, "address", field, true);
    // The comma and "#" are refused because OSC reserves them: a comma opens the type tags and "#"
    // opens a bundle's marker.
    if (action.address.empty() || action.address.front() != '/' || hasSpace(action.address) ||
        action.address.find_first_of("{}#,") != std::string::npos) {
        throw Fault{field + ".address",
                    "adresse OSC attendue, commençant par / et sans modèle (ex. /lights/cue)"};
    }
    const Json *args = member(object, "args");
    if (args == nullptr) {
        return action;
    }
    if (!args->is_array() || args->size() > AutomationLimits::maxOscArgs) {
        throw Fault{field + ".args",
                    "liste de " + std::to_string(AutomationLimits::maxOscArgs) + " valeurs au plus attendue"};
    }
    for (std::size_t i = 0; i < args->size(); ++i) {
        const Json &arg = (*args)[i];
        const std::string at = field + ".args[" + std::to_string(i) + "]";
        // The JSON type decides the OSC value's type, so 1, 1.0, true and "1" are kept as four
        // different arguments.
        if (arg.is_string()) {
            if (arg.get_ref<const std::string &>().size() > AutomationLimits::maxTextBytes) {
                throw Fault{at, "texte trop long"};
            }
            action.args.emplace_back(arg.get<std::string>());
        } else if (arg.is_boolean()) {
            // OSC's usual integer is 32 bits wide. 3000000000 fails this test, is no float either,
            // and so ends in the fault below.
            action.args.emplace_back(arg.get<bool>());
        } else if (arg.is_number_integer() && arg.get<std::int64_t>() >= INT32_MIN &&
                   arg.get<std::int64_t>() <= INT32_MAX) {
            action.args.emplace_back(arg.get<std::int64_t>());
        } else if (arg.is_number_float()) {
            action.args.emplace_back(arg.get<double>());
        } else {
            throw Fault{at, "texte, nombre ou booléen attendu"};
        }
    }
    return action;
}

// The characters HTTP allows in a header's name. Braces are not among them, which is how a
// template in a name gets refused.
bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void checkUrl(const std::string &url, const std::string &field) {
    const std::string at = field + ".url";
    std::size_t schemeEnd = 0;
    if (url.rfind("http://", 0) == 0) {
        schemeEnd = 7;
    } else if (url.rfind("https://", 0) == 0) {
        // Tells a template in the scheme, as in "{title}://host", from an address that merely
        // lacks one of the two schemes.
        schemeEnd = 8;
    } else if (hasTemplateMark(url.substr(0, url.find(':')))) {
        throw Fault{at, "pas de modèle dans le schéma, l'hôte ou le port"};
    } else {
        throw Fault{at, "adresse http:// ou https:// attendue"};
    }
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", schemeEnd), url.size());
    const std::string_view authority = std::string_view(url).substr(schemeEnd, authorityEnd - schemeEnd);
    if (hasTemplateMark(authority)) {
        throw Fault{at, "pas de modèle dans le schéma, l'hôte ou le port"};
    }
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        throw Fault{at, "hôte attendu après le schéma, sans identifiants"};
    }
    // Covers the path and query as written in the rule; spaces brought in by a template's value
    // are percent-encoded when it is filled.
    if (hasSpace(url)) {
        throw Fault{at, "pas d'espace dans l'adresse"};
    }
}

HttpAction httpAction(const Json &object, const std::string &field) {
    HttpAction action;
    // Without a method the action keeps its default, POST. The names are compared exactly, so
    // "get" is refused.
    if (const Json *method = member(object, "method")) {
        static const std::array<std::string_view, 5> methods = {"GET", "POST", "PUT", "PATCH", "DELETE"};
        if (!method->is_string() ||
            std::find(methods.begin(), methods.end(), method->get<std::string>()) == methods.end()) {
            throw Fault{field + ".method", "GET, POST, PUT, PATCH ou DELETE attendu"};
        }
        action.method = method->get<std::string>();
    }
    action.url = text(object, "url", field, true);
    checkUrl(action.url, field);
    if (const Json *headers = member(object, "headers")) {
        if (!headers->is_object() || headers->size() > AutomationLimits::maxHeaders) {
            throw Fault{field + ".headers", "objet de " + std::to_string(AutomationLimits::maxHeaders) +
                                                " en-têtes au plus attendu"};
        }
        for (const auto &[name, value] : headers->items()) {
            const std::string at = field + ".headers." + name;
            if (name.empty() || !std::all_of(name.begin(), name.end(), isTokenChar)) {
                throw Fault{at, "nom d'en-tête invalide (pas de modèle dans un nom)"};
            }
            // A line break would end the header early and start another, so it is refused here in
            // the rule's own text.
            if (!value.is_string() ||
                value.get_ref<const std::string &>().size() > AutomationLimits::maxTextBytes ||
                value.get_ref<const std::string &>().find_first_of("\r\n") != std::string::npos) {
                throw Fault{at, "texte sur une ligne attendu"};
            }
            action.headers.emplace_back(name, value.get<std::string>());
        }
    }
    // The body may be absent, has its own larger limit and is not checked for braces, since a JSON
    // body is full of them.
    action.body = text(object, "body", field, false, AutomationLimits::maxBodyBytes);
    return action;
}

// The type is read first because it decides which other keys are looked at; keys belonging to the
// other kind are ignored.
AutomationAction action(const Json &object, const std::string &field) {
    if (!object.is_object()) {
        throw Fault{field, "objet attendu"};
    }
    const std::string type = text(object, "type", field, true);
    if (type == "osc") {
        return oscAction(object, field);
    }
    if (type == "http") {
        return httpAction(object, field);
    }
    throw Fault{field + ".type", "\"osc\" ou \"http\" attendu"};
}

AutomationRule rule(const Json &object, const std::string &field) {
    if (!object.is_object()) {
        throw Fault{field, "objet attendu"};
    }
    AutomationRule read;
    const std::string when = text(object, "when", field, true);
    // The name is resolved before anything else in the rule, so an unknown trigger is reported
    // ahead of faults in the name or the actions.
    const std::optional<AutomationTrigger> trigger = parseTrigger(when);
    if (!trigger) {
        throw Fault{field + ".when", "déclencheur inconnu « " + when + " »"};
    }
    read.when = *trigger;
    read.name = text(object, "name", field, false);
    if (const Json *enabled = member(object, "enabled")) {
        if (!enabled->is_boolean()) {
            throw Fault{field + ".enabled", "true ou false attendu"};
        }
        read.enabled = enabled->get<bool>();
    }
    const Json *actions = member(object, "actions");
    // A rule without actions is valid and is kept with an empty list.
    if (actions == nullptr) {
        return read;
    }
    if (!actions->is_array() || actions->size() > AutomationLimits::maxActionsPerRule) {
        throw Fault{field + ".actions", "liste de " + std::to_string(AutomationLimits::maxActionsPerRule) +
                                            " actions au plus attendue"};
    }
    for (std::size_t i = 0; i < actions->size(); ++i) {
        // The index goes into the path, so the second action's fault starts with
        // "rules[0].actions[1]".
        read.actions.push_back(action((*actions)[i], field + ".actions[" + std::to_string(i) + "]"));
    }
    return read;
}

// Returns a reference either into the form or to the shared empty array, so the form must outlive
// its use. The array is static because a local one would be gone on return.
const Json &list(const Json &form, std::string_view key, std::size_t max) {
    static const Json empty = Json::array();
    const Json *value = member(form, key);
    if (value == nullptr) {
        return empty;
    }
    if (!value->is_array() || value->size() > max) {
        throw Fault{std::string(key), "liste de " + std::to_string(max) + " éléments au plus attendue"};
    }
    return *value;
}

// Keeps the type held by the variant, so an integer, a float and a boolean are read back as what
// they were.
Json oscValueJson(const OscValue &value) {
    return std::visit([](const auto &v) { return Json(v); }, value);
}

Json actionJson(const AutomationAction &action) {
    if (const auto *osc = std::get_if<OscAction>(&action)) {
        Json args = Json::array();
        for (const OscValue &arg : osc->args) {
            args.push_back(oscValueJson(arg));
        }
        return {{"type", "osc"},
                {"host", osc->host},
                {"port", osc->port},
                {"address", osc->address},
                {"args", args}};
    }
    // Whatever is not OSC is taken as HTTP here: a third kind of action without its own branch
    // above would make std::get throw.
    const auto &http = std::get<HttpAction>(action);
    Json headers = Json::object();
    for (const auto &[name, value] : http.headers) {
        // A JSON object holds a name once, so if the list repeats a header the last value wins.
        headers[name] = value;
    }
    return {{"type", "http"},
            {"method", http.method},
            {"url", http.url},
            {"headers", headers},
            {"body", http.body}};
}

} // namespace

// Built from the table on the first call and kept for the whole run, so the reference stays valid.
const std::vector<AutomationTrigger> &automationTriggers() {
    static const std::vector<AutomationTrigger> all = [] {
        std::vector<AutomationTrigger> triggers;
        for (const TriggerRow &row : triggerRows) {
            triggers.push_back(row.trigger);
        }
        return triggers;
    }();
    return all;
}

std::string_view triggerName(AutomationTrigger trigger) {
    return rowOf(trigger).name;
}

std::string_view triggerLabel(AutomationTrigger trigger) {
    return rowOf(trigger).label;
}

// An exact match on the form's name, not on the label; an unknown name gives nothing and leaves
// the fault to the caller.
std::optional<AutomationTrigger> parseTrigger(std::string_view name) {
    const auto found = std::find_if(triggerRows.begin(), triggerRows.end(),
                                    [&](const TriggerRow &row) { return row.name == name; });
    return found == triggerRows.end() ? std::nullopt : std::optional(found->trigger);
}

AutomationsRead readAutomations(const Json &form) {
    if (!form.is_object()) {
        return {.field = "body", .error = "objet attendu"};
    }
    // The result is built in a local and returned only once complete, so a fault in the last feed
    // target discards the rules already read. Only Fault is caught; other exceptions, such as a
    // failed allocation, pass through.
    try {
        Automations read;
        const Json &rules = list(form, "rules", AutomationLimits::maxRules);
        for (std::size_t i = 0; i < rules.size(); ++i) {
            read.rules.push_back(rule(rules[i], "rules[" + std::to_string(i) + "]"));
        }
        const Json &feed = list(form, "osc_feed", AutomationLimits::maxFeedTargets);
        for (std::size_t i = 0; i < feed.size(); ++i) {
            const std::string field = "osc_feed[" + std::to_string(i) + "]";
            if (!feed[i].is_object()) {
                throw Fault{field, "objet attendu"};
            }
            read.feed.push_back({.host = host(feed[i], field), .port = port(feed[i], field)});
        }
        // Success is told by automations being set; field and error stay empty.
        return {.automations = std::move(read)};
    } catch (const Fault &fault) {
        return {.field = fault.field, .error = fault.error};
    }
}

// Writes every key, with empty lists and names included, under the names readAutomations looks
// for. No limit is checked here.
Json automationsToJson(const Automations &automations) {
    Json rules = Json::array();
    for (const AutomationRule &rule : automations.rules) {
        Json actions = Json::array();
        for (const AutomationAction &action : rule.actions) {
            actions.push_back(actionJson(action));
        }
        rules.push_back({{"when", std::string(triggerName(rule.when))},
                         {"name", rule.name},
                         {"enabled", rule.enabled},
                         {"actions", actions}});
    }
    Json feed = Json::array();
    for (const OscFeedTarget &target : automations.feed) {
        feed.push_back({{"host", target.host}, {"port", target.port}});
    }
    return {{"rules", rules}, {"osc_feed", feed}};
}

} // namespace chronel::models
