// The viewer server as the browser tests drive it: the real ChronelServer fed by the real engine
// through the container, on a free loopback-reachable port, steered by one JSON command per line on
// stdin. It prints {"event": "ready", "port": N} once listening, then one JSON answer line per
// command ({"ok": true, ...} or {"ok": false, "error": "..."}). End of input or "quit" ends it.
//
// Commands ("cmd"):
//   engine      "op" names a RoomStateNotifier operation; its arguments are members of the line
//   seed        shows a state the engine cannot reach (a current id naming no timer, a negative or
//               exact remaining time, a server clock ahead or behind): "state" holds timers,
//               current_id, transport (with overtime_ms), message, blackout, auto_advance,
//               overtime, planned_start, customization and timecode;
//               "clock_offset_ms" moves the server's clock. Any engine command ends the seed.
//   broadcast   sends the current state to every display "count" times, every "every_ms", as if
//               that many changes happened
//   stop, start the server itself (start keeps the port when it is free)
//   displays    what the server knows of each display: id, client_id, view, and the name the
//               window's list holds for it, in the list's order
//   identify    shows "name" on the display whose id is "client_id"
//   revoke      closes the session "id", as the Accès panel does
//   talkback    the notes from the stage the window's bar reads: id, sender, text, acknowledged
//   acknowledge the window's "Vu" on the note "id"
//   message     shows "text" in "color" on the display whose id is "client_id" alone, as the
//               window's list does (an empty text hides it)
//   name        names the display whose id is "client_id" "name", as the window's list does
//   role        gives the display whose id is "client_id" its role from the window: "view"
//               ("full", "timer", "schedule", "next", or null for its address's) and "blackout"
//   pairing     lets browsers in (the operator's remote control switch on) and answers a fresh
//               pairing "code" for "role" ("regie", "plateau" or "lecture"), as the Accès panel
//               makes one
//   sessions    the browser sessions: id, name and role of each

#include "models/clock.h"
#include "models/json_read.h"
#include "models/remote/session_role.h"
#include "models/room_state.h"
#include "models/schedule/schedule_projection.h"
#include "models/timecode/art_net_decoder.h"
#include "providers/container.h"
#include "providers/display_list_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/talkback_provider.h"
#include "services/remote/pairing_codes.h"
#include "services/remote/session_store.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using chronel::models::Json;
using chronel::models::RoomState;

// A port of its own for each run (20100 to 21896), so suites run side by side on one machine do
// not take each other's port while one of their servers is stopped.
int firstPort() {
    return 20100 + static_cast<int>(getpid() % 450) * 4;
}

void answer(const Json &line) {
    std::fputs((chronel::models::dumpCompact(line) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string stringOf(const Json &line, const char *key) {
    return chronel::models::optionalString(line, key).value_or("");
}

std::int64_t integerOf(const Json &line, const char *key) {
    return chronel::models::optionalInteger(line, key).value_or(0);
}

chronel::models::MessageColor colourOf(const Json &line) {
    const auto colour = chronel::models::messageColorFromName(stringOf(line, "color"));
    if (!colour) {
        throw std::invalid_argument("unknown message colour");
    }
    return *colour;
}

// A timecode as a source gives it: received now, unless the line says when.
chronel::models::TimeCodeSignal timecodeOf(const Json &object, std::int64_t now) {
    return {.tc = chronel::models::optionalString(object, "tc").value_or(""),
            .fps = chronel::models::frameRateFromText(
                chronel::models::optionalString(object, "fps").value_or("25")),
            .source = chronel::models::optionalString(object, "source").value_or("127.0.0.1"),
            .timestamp = chronel::models::optionalInteger(object, "timestamp").value_or(now)};
}

// The system's clock, moved by a seed's offset: the server answers the displays' clock samples
// with the same time its states carry.
class ShiftedClock final : public chronel::models::Clock {
public:
    [[nodiscard]] std::int64_t nowMs() const override { return _system.nowMs() + shiftMs; }
    std::int64_t shiftMs = 0;

private:
    chronel::models::SystemClock _system;
};

RoomState seededState(const Json &object, std::int64_t now) {
    RoomState state = RoomState::initial(now);
    if (const auto timers = object.find("timers"); timers != object.end()) {
        std::vector<chronel::models::Chronel> list;
        for (const Json &timer : *timers) {
            list.push_back(chronel::models::Chronel::fromJson(timer));
        }
        state.timers = chronel::models::makeTimerList(std::move(list));
    }
    state.currentId = chronel::models::optionalString(object, "current_id");
    if (const auto transport = object.find("transport"); transport != object.end()) {
        state.transport.running = chronel::models::optionalBool(*transport, "running").value_or(false);
        state.transport.remainingMs = integerOf(*transport, "remaining_ms");
        state.transport.overtimeMs = integerOf(*transport, "overtime_ms");
    }
    if (const auto message = object.find("message"); message != object.end()) {
        state.message = {.text = stringOf(*message, "text"),
                         .color = colourOf(*message),
                         .visible = chronel::models::optionalBool(*message, "visible").value_or(false),
                         .flash = chronel::models::optionalBool(*message, "flash").value_or(false)};
    }
    state.blackout = chronel::models::optionalBool(object, "blackout").value_or(false);
    state.autoAdvance = chronel::models::optionalBool(object, "auto_advance").value_or(false);
    state.overtime = chronel::models::optionalBool(object, "overtime").value_or(false);
    state.plannedStartMinutes = chronel::models::parseTimeOfDay(
        chronel::models::optionalString(object, "planned_start").value_or(""));
    if (const auto custom = object.find("customization"); custom != object.end()) {
        state.customization = chronel::models::ViewerCustomization::fromJson(*custom);
    }
    if (const auto timecode = object.find("timecode"); timecode != object.end() && !timecode->is_null()) {
        state.timecode = timecodeOf(*timecode, now);
    }
    return state;
}

// A state shown as it is, with its clock running from the moment it was given.
struct Seed {
    RoomState state;
    std::int64_t givenAt{};

    [[nodiscard]] RoomState synchronized(std::int64_t now) const {
        RoomState shown = state;
        shown.utcNow = now;
        if (shown.transport.running) {
            const std::int64_t left = state.transport.remainingMs - (now - givenAt);
            shown.transport.startedAt = now;
            shown.transport.remainingMs = std::max<std::int64_t>(0, left);
            if (state.countsOvertime()) {
                shown.transport.overtimeMs = state.transport.overtimeMs + std::max<std::int64_t>(0, -left);
            }
        }
        return shown;
    }
};

class TestServer {
public:
    TestServer() : _container(_clock), _engine(_container.roomStateProvider()) {
        _server = &_container.serverProvider().createServer(firstPort());
        // The window's list of displays: names and roles are kept and sent from there.
        _container.displayListProvider();
        _engineOps = {
            {"replaceAllTimers",
             [this](const Json &line) {
                 std::vector<chronel::models::Chronel> timers;
                 for (const Json &timer : line.at("timers")) {
                     timers.push_back(chronel::models::Chronel::fromJson(timer));
                 }
                 (void)_engine.replaceAllTimers(std::move(timers));
             }},
            {"addTimer",
             [this](const Json &line) {
                 (void)_engine.addTimer(chronel::models::Chronel::fromJson(line.at("timer")));
             }},
            {"selectTimer", [this](const Json &line) { _engine.selectTimer(stringOf(line, "id")); }},
            {"startTimer", [this](const Json &line) { _engine.startTimer(stringOf(line, "id")); }},
            {"start", [this](const Json &) { _engine.start(); }},
            {"pause", [this](const Json &) { _engine.pause(); }},
            {"reset", [this](const Json &) { _engine.reset(); }},
            {"next", [this](const Json &) { _engine.next(); }},
            {"previous", [this](const Json &) { _engine.previous(); }},
            {"addTime", [this](const Json &line) { _engine.addTime(integerOf(line, "ms")); }},
            {"subtractTime", [this](const Json &line) { _engine.subtractTime(integerOf(line, "ms")); }},
            {"showMessage",
             [this](const Json &line) { _engine.showMessage(stringOf(line, "text"), colourOf(line)); }},
            {"hideMessage", [this](const Json &) { _engine.hideMessage(); }},
            {"flashMessage", [this](const Json &) { _engine.flashMessage(); }},
            {"setBlackout", [this](const Json &line) { _engine.setBlackout(line.at("value").get<bool>()); }},
            {"setAutoAdvance",
             [this](const Json &line) { _engine.setAutoAdvance(line.at("value").get<bool>()); }},
            {"setOvertime", [this](const Json &line) { _engine.setOvertime(line.at("value").get<bool>()); }},
            {"setFullBlackout",
             [this](const Json &line) {
                 _engine.updateSettings({.fullBlackout = line.at("value").get<bool>()});
             }},
            {"setPlannedStart",
             [this](const Json &line) {
                 _engine.setPlannedStart(chronel::models::parseTimeOfDay(stringOf(line, "value")));
             }},
            {"updateCustomization",
             [this](const Json &line) {
                 _engine.updateCustomization(
                     chronel::models::ViewerCustomization::fromJson(line.at("customization")));
             }},
            {"updateTimecode",
             [this](const Json &line) {
                 _engine.updateTimecode(timecodeOf(line.at("timecode"), _clock.nowMs()));
             }},
        };
        QObject::connect(&_broadcastTimer, &QTimer::timeout, [this] {
            if (_broadcastsLeft-- <= 0) {
                _broadcastTimer.stop();
                return;
            }
            if (_server->isRunning()) {
                _server->notifyStateChange(_currentState());
            }
        });
    }

    bool start() {
        const auto started = _server->start();
        if (!started.ok()) {
            std::fprintf(stderr, "viewer_test_server: %s\n", qPrintable(*started.error));
            return false;
        }
        answer({{"event", "ready"}, {"port", _server->port()}});
        return true;
    }

    void handle(const std::string &text) {
        try {
            const Json line = chronel::models::parseJson(text);
            chronel::models::requireObject(line, "command");
            Json reply = {{"ok", true}};
            _run(stringOf(line, "cmd"), line, reply);
            answer(reply);
        } catch (const std::exception &error) {
            answer({{"ok", false}, {"error", error.what()}});
        }
    }

private:
    [[nodiscard]] RoomState _currentState() const {
        return _seed ? _seed->synchronized(_clock.nowMs()) : _engine.getSynchronizedState();
    }

    void _run(const std::string &command, const Json &line, Json &reply) {
        if (command == "engine") {
            const auto op = _engineOps.find(stringOf(line, "op"));
            if (op == _engineOps.end()) {
                throw std::invalid_argument("unknown engine operation");
            }
            _endSeed();
            op->second(line);
        } else if (command == "seed") {
            _clock.shiftMs = integerOf(line, "clock_offset_ms");
            const std::int64_t now = _clock.nowMs();
            _seed = Seed{.state = seededState(line.at("state"), now), .givenAt = now};
            _server->setGetCurrentState([this] { return _seed->synchronized(_clock.nowMs()); });
            if (_server->isRunning()) {
                _server->notifyStateChange(_currentState());
            }
        } else if (command == "broadcast") {
            _broadcastsLeft = static_cast<int>(integerOf(line, "count"));
            _broadcastTimer.start(static_cast<int>(std::max<std::int64_t>(1, integerOf(line, "every_ms"))));
        } else if (command == "stop") {
            _server->stop();
        } else if (command == "start") {
            const auto started = _server->start();
            if (!started.ok()) {
                throw std::runtime_error(started.error->toStdString());
            }
            reply["port"] = _server->port();
        } else if (command == "displays") {
            Json list = Json::array();
            for (const auto &entry : _container.displayListProvider().displays()) {
                list.push_back({{"id", entry.display.id},
                                {"client_id", entry.display.clientId},
                                {"view", entry.display.view},
                                {"name", entry.name}});
            }
            reply["displays"] = std::move(list);
        } else if (command == "name" || command == "role") {
            chronel::providers::DisplayListNotifier &displays = _container.displayListProvider();
            const chronel::models::DisplayRole role{
                .view = chronel::models::displayViewFromName(stringOf(line, "view")),
                .blackout = chronel::models::optionalBool(line, "blackout").value_or(false)};
            std::vector<std::uint64_t> ids;
            for (const auto &entry : displays.displays()) {
                if (entry.display.clientId == stringOf(line, "client_id")) {
                    ids.push_back(entry.display.id);
                }
            }
            if (ids.empty()) {
                throw std::invalid_argument("no display of that id");
            }
            // One connection stands for its id: the list gives the others the same.
            if (command == "name") {
                displays.rename(ids.front(), stringOf(line, "name"));
            } else {
                displays.setRole(ids.front(), role);
            }
        } else if (command == "identify") {
            bool sent = false;
            for (const chronel::services::DisplayInfo &display : _server->displays()) {
                if (display.clientId == stringOf(line, "client_id")) {
                    sent = _server->identify(display.id, stringOf(line, "name")) || sent;
                }
            }
            if (!sent) {
                throw std::invalid_argument("no display of that id");
            }
        } else if (command == "pairing") {
            const auto role = chronel::models::parseSessionRole(stringOf(line, "role"));
            if (!role) {
                throw std::invalid_argument("unknown role");
            }
            _container.remoteControlSettingsProvider().setHttpEnabled(true);
            reply["code"] = _container.pairingCodesProvider().issue(*role).code.toStdString();
        } else if (command == "sessions") {
            Json list = Json::array();
            for (const chronel::services::BrowserSession &session :
                 _container.sessionStoreProvider().sessions()) {
                list.push_back({{"id", session.id.toStdString()},
                                {"name", session.name.toStdString()},
                                {"role", std::string(chronel::models::sessionRoleName(session.role))}});
            }
            reply["sessions"] = std::move(list);
        } else if (command == "revoke") {
            if (!_container.sessionStoreProvider().revoke(QString::fromStdString(stringOf(line, "id")))) {
                throw std::invalid_argument("no session of that id");
            }
        } else if (command == "talkback") {
            Json notes = Json::array();
            for (const chronel::models::TalkbackNote &note : _container.talkbackProvider().state().notes()) {
                notes.push_back(note.toJson());
            }
            reply["notes"] = std::move(notes);
        } else if (command == "acknowledge") {
            if (!_container.talkbackProvider().acknowledge(line.at("id").get<std::uint64_t>())) {
                throw std::invalid_argument("no note of that id to acknowledge");
            }
        } else if (command == "message") {
            chronel::providers::DisplayListNotifier &displays = _container.displayListProvider();
            bool sent = false;
            for (const auto &entry : displays.displays()) {
                if (entry.display.clientId == stringOf(line, "client_id")) {
                    sent = displays.sendMessage(entry.display.id, stringOf(line, "text"),
                                                chronel::models::messageColorFromName(stringOf(line, "color"))
                                                    .value_or(chronel::models::MessageColor::green)) ||
                           sent;
                }
            }
            if (!sent) {
                throw std::invalid_argument("no display of that id");
            }
        } else if (command == "quit") {
            QCoreApplication::quit();
        } else {
            throw std::invalid_argument("unknown command");
        }
    }

    void _endSeed() {
        if (_seed) {
            _seed.reset();
            _clock.shiftMs = 0;
            _server->setGetCurrentState([this] { return _engine.getSynchronizedState(); });
        }
    }

    ShiftedClock _clock;
    chronel::providers::Container _container;
    chronel::providers::RoomStateNotifier &_engine;
    chronel::services::ChronelServer *_server = nullptr; // owned by the container's server entry
    std::map<std::string, std::function<void(const Json &)>> _engineOps;
    std::optional<Seed> _seed;
    QTimer _broadcastTimer;
    int _broadcastsLeft = 0;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The program's names, so the hosted images folder is where the program keeps it.
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    TestServer server;
    if (!server.start()) {
        return 1;
    }

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty()) {
                server.handle(line);
            }
        }
    });
    return QCoreApplication::exec();
}
