// Reads arbitrary bytes as the automations the API and the show settings take, then fills every
// template of what was read, as the sender would.
#include "models/automation/action_templates.h"
#include "models/automation/automation_rules.h"
#include "models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the input as JSON, turns it into automation rules, writes those back to JSON and expands
// the texts of their OSC and HTTP actions. Every result is discarded, so a finding is a crash or
// an exception other than JsonFormatError. Input that raises that one, or yields no automations,
// ends the run early.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    try {
        const AutomationsRead read =
            readAutomations(parseJson(std::string_view(reinterpret_cast<const char *>(data), size)));
        if (!read.automations) {
            return 0;
        }
        (void)dumpCompact(automationsToJson(*read.automations));
        // The room state, the time and the trigger are fixed, so the outcome depends on the input
        // alone.
        const TemplateValues values = templateValues(RoomState::initial(0), 0, AutomationTrigger::zero);
        for (const AutomationRule &rule : read.automations->rules) {
            for (const AutomationAction &action : rule.actions) {
                if (const auto *osc = std::get_if<OscAction>(&action)) {
                    for (const OscValue &arg : osc->args) {
                        (void)fillOscArgument(arg, values);
                    }
                } else if (const auto *http = std::get_if<HttpAction>(&action)) {
                    (void)fillUrl(http->url, values);
                    (void)fillTemplates(http->body, values);
                }
            }
        }
    } catch (const JsonFormatError &) {
    }
    return 0;
}
