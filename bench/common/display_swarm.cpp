/*
 * Plays many displays in one thread and reports when a numbered change has reached the last of
 * them. Bytes go from LoopbackClient's loop through takeDisplayMessages, which cuts them into
 * texts, to onMessage, which counts and prints. The tallies are locals captured by reference,
 * valid because the loop runs inside this call until client.stop().
 */
#include "bench/common/display_swarm.h"

#include "bench/common/event_wait.h"
#include "bench/common/loopback_client.h"
#include "bench/common/process_figures.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::bench {

int runDisplaySwarm(int count, quint16 port, int lastChange) {
    LoopbackClient client;
    std::vector<int> messages(static_cast<std::size_t>(count), 0);
    std::vector<bool> upgraded(static_cast<std::size_t>(count), false);
    // Changes are numbered from 1, so the extra element lets a change index its slot directly and
    // slot 0 stays at zero.
    std::vector<int> arrivals(static_cast<std::size_t>(lastChange) + 1, 0);
    long long received = 0;
    int ready = 0;
    const std::int64_t startedAt = monotonicNs();
    const std::string marker = "bench#";

    const auto onMessage = [&](int index, std::string_view payload) {
        ++received;
        // A display's first message counts only towards readiness, even if it carries a marker.
        if (messages[static_cast<std::size_t>(index)]++ == 0) {
            if (++ready == count) {
                say("ready " + std::to_string(monotonicNs() - startedAt));
            }
            return;
        }
        const std::size_t at = payload.find(marker);
        if (at == std::string_view::npos) {
            return;
        }
        // After "bench#7#123456" this is "7#123456": atoi stops at the '#' and gives 7, and the
        // send time starts after position 1.
        const std::string_view rest = payload.substr(at + marker.size(), 40);
        const int change = std::atoi(std::string(rest).c_str());
        const std::size_t sent = rest.find('#');
        if (change < 1 || change > lastChange || sent == std::string_view::npos) {
            return;
        }
        // Testing for equality prints one line per change, even if more messages with that number
        // follow.
        if (++arrivals[static_cast<std::size_t>(change)] == count) {
            const std::int64_t sentAt = std::atoll(std::string(rest.substr(sent + 1)).c_str());
            say("ack " + std::to_string(change) + " " + std::to_string(monotonicNs() - sentAt));
        }
    };

    for (int i = 0; i < count; ++i) {
        client.connectTo(port);
    }
    client.watchInput();
    const std::string upgrade(displayUpgradeRequest);
    client.run([&](int index) { client.send(index, upgrade); },
               [&](int index) {
                   // vector<bool> packs its bits and has no bool& to give, so the flag goes
                   // through a local and is written back.
                   bool isUpgraded = upgraded[static_cast<std::size_t>(index)];
                   takeDisplayMessages(client.connection(index).input, isUpgraded,
                                       [&](std::string_view text) { onMessage(index, text); });
                   upgraded[static_cast<std::size_t>(index)] = isUpgraded;
               },
               [&](const std::string &command) {
                   if (command.find("count") != std::string::npos) {
                       say("count " + std::to_string(received));
                   }
                   if (command.find("quit") != std::string::npos) {
                       client.stop();
                   }
               });
    return 0;
}

} // namespace chronel::bench
