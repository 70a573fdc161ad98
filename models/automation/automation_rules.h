#pragma once

#include "models/json_read.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace chronel::models {

// What a rule waits for: a moment of the show, fired once each time it happens.
enum class AutomationTrigger {
    timerLoaded,
    timerStarted,
    timerPaused,
    warning,
    danger,
    zero,
    overtime,
    messageShown,
    messageHidden,
    blackoutOn,
    blackoutOff,
    showEnd,
};

// Every trigger, in the enum's order.
[[nodiscard]] const std::vector<AutomationTrigger> &automationTriggers();
// "timer_started", ... as the rules' JSON form names it.
[[nodiscard]] std::string_view triggerName(AutomationTrigger trigger);
[[nodiscard]] std::optional<AutomationTrigger> parseTrigger(std::string_view name);
// The panel's words for it ("Le timer démarre").
[[nodiscard]] std::string_view triggerLabel(AutomationTrigger trigger);

// An OSC message to one receiver. The host is an IP address given as it is: show data never
// chooses where a message goes. Text arguments may hold templates ("{title}"); an argument that
// is exactly a numeric template ("{remaining_s}") goes out as an integer.
using OscValue = std::variant<std::int64_t, double, bool, std::string>;
struct OscAction {
    std::string host{};
    int port{};
    std::string address{};
    std::vector<OscValue> args{};
};

// An HTTP request. Templates are taken in the URL's path and query, in header values and in the
// body; the scheme, host and port are the rule's own.
struct HttpAction {
    std::string method{"POST"};
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
};

// One thing a rule does. A new kind of action is a new alternative here, with its reader and
// writer in automation_rules.cpp and its sender in the services.
using AutomationAction = std::variant<OscAction, HttpAction>;

struct AutomationRule {
    AutomationTrigger when{AutomationTrigger::timerStarted};
    std::vector<AutomationAction> actions{};
    // The operator's name for the rule, shown in the panel; may be empty.
    std::string name{};
    bool enabled{true};
};

// Where the state feed goes: OSC receivers that follow the show without asking.
struct OscFeedTarget {
    std::string host{};
    int port{};
};

// The rules and the feed, read and written whole.
struct Automations {
    std::vector<AutomationRule> rules{};
    std::vector<OscFeedTarget> feed{};
};

struct AutomationLimits {
    static constexpr std::size_t maxRules = 200;
    static constexpr std::size_t maxActionsPerRule = 8;
    static constexpr std::size_t maxOscArgs = 16;
    static constexpr std::size_t maxHeaders = 16;
    static constexpr std::size_t maxTextBytes = 2048; // a host, address, URL, header or argument
    static constexpr std::size_t maxBodyBytes = 8192;
    static constexpr std::size_t maxFeedTargets = 8;
};

// What reading a JSON form came to: the automations, or the field at fault ("rules[0].actions[1]
// .port") and why, in French.
struct AutomationsRead {
    std::optional<Automations> automations{};
    std::string field{};
    std::string error{};
};

// {"rules": [{"when": ..., "actions": [...]}], "osc_feed": [{"host": ..., "port": ...}]}; every
// key but "when", and an action's "type" and target, may be left out.
[[nodiscard]] AutomationsRead readAutomations(const Json &form);
[[nodiscard]] Json automationsToJson(const Automations &automations);

} // namespace chronel::models
