// Speed of remote control: commands per second over OSC and HTTP keep-alive, the time from a command to
// the last of 100 displays, beside the window's button path (the same command handed to the dispatcher, as
// the panels' view models do), and the time from an edit of the show API (a timer renamed) to the last of
// 1,000 displays, beside the window's edit. Run from a Release build:
// build-rel/bench/remote/bench_remote The displays are a second process of this program holding 100 WebSocket
// connections on loopback, on plain epoll sockets so that the figures are the program's. Each change carries
// its send time (CLOCK_MONOTONIC, shared by both processes) in the speaker message. The machine's load
// average is printed: on a shared machine compare the columns of one run, not separate runs.
#include "bench/common/display_swarm.h"
#include "bench/common/event_wait.h"
#include "bench/common/fresh_home.h"
#include "bench/common/line_process.h"
#include "bench/common/percentile.h"
#include "bench/common/process_figures.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "providers/show_command_dispatcher.h"
#include "services/server/server_limits.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>

#include <fcntl.h>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace chronel;
using namespace chronel::bench;

namespace {

constexpr int displayCount = 100;
constexpr int wallCount = 1'000;
constexpr int changes = 50;
// Each path numbers its changes apart: path p marks changes p * changes + 1 to (p + 1) * changes.
// Paths 0 to 2 go to the 100 displays, 3 to 5 to the 1,000.
constexpr int paths = 6;
constexpr int throughputCommands = 20'000;
// Datagrams in flight at once: a UDP sender that outruns the receiver loses datagrams, so the
// sender waits for each window to be read.
constexpr int oscWindow = 32;

QByteArray oscDatagram(const char *path, const QString &token, const std::function<void(lo_message)> &add) {
    lo_message message = lo_message_new();
    lo_message_add_string(message, token.toUtf8().constData());
    add(message);
    std::size_t size = 0;
    void *data = lo_message_serialise(message, path, nullptr, &size);
    QByteArray bytes(static_cast<const char *>(data), qsizetype(size));
    free(data);
    lo_message_free(message);
    return bytes;
}

// One keep-alive HTTP connection on a plain non-blocking socket; the server's loop turns while the
// client waits for each answer.
class HttpClient {
public:
    explicit HttpClient(quint16 port) {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        fcntl(_fd, F_SETFL, fcntl(_fd, F_GETFL) | O_NONBLOCK);
        ::connect(_fd, reinterpret_cast<const sockaddr *>(&target), sizeof target);
    }
    ~HttpClient() { close(_fd); }
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    static std::string post(const std::string &command, const QString &token, const std::string &body) {
        return request("POST", "/api/v1/" + command, token, body);
    }
    static std::string request(const std::string &method, const std::string &target, const QString &token,
                               const std::string &body) {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
               token.toStdString() +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    void send(const std::string &request) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = ::send(_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
            } else {
                QCoreApplication::processEvents();
            }
        }
    }

    // Waits for one whole answer and gives its status (0 on time-out or a closed connection).
    int awaitAnswer() {
        int status = 0;
        waitFor([&] {
            char chunk[65536];
            ssize_t n = 0;
            while ((n = recv(_fd, chunk, sizeof chunk, 0)) > 0) {
                _input.append(chunk, std::size_t(n));
            }
            const std::size_t headEnd = _input.find("\r\n\r\n");
            if (headEnd == std::string::npos) {
                return n == 0;
            }
            const std::size_t lengthAt = _input.find("Content-Length: ");
            const std::size_t length =
                lengthAt < headEnd ? std::size_t(std::atol(_input.c_str() + lengthAt + 16)) : 0;
            if (_input.size() < headEnd + 4 + length) {
                return false;
            }
            status = std::atoi(_input.c_str() + 9);
            _input.erase(0, headEnd + 4 + length);
            return true;
        });
        return status;
    }

private:
    int _fd = -1;
    std::string _input;
};

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        return {};
    }
    return {.median = values[values.size() / 2],
            .p95 = values[std::min(values.size() - 1, values.size() * 95 / 100)],
            .max = values.back()};
}

// Milliseconds from each change to its arrival at the last display.
std::vector<double> fanOut(LineProcess &displays, int path,
                           const std::function<void(const std::string &)> &change) {
    std::vector<double> latencies;
    for (int i = path * changes + 1; i <= (path + 1) * changes; ++i) {
        change("bench#" + std::to_string(i) + "#" + std::to_string(monotonicNs()));
        const auto ack = displays.next("ack " + std::to_string(i) + " ");
        if (ack.empty()) {
            std::fprintf(stderr, "change %d did not reach every display\n", i);
            return latencies;
        }
        latencies.push_back(std::atof(ack.c_str()) / 1e6);
        // Apart like an operator's presses, so each change goes out on a quiet loop.
        waitFor([deadline = QDeadlineTimer(20)] { return deadline.hasExpired(); });
    }
    return latencies;
}

int runBenchmark() {
    useFreshHome(QStringLiteral("chronel-bench-remote"));
    setLogWriter([](std::string_view) {});

    models::SystemClock clock;
    providers::Container container(clock);
    providers::RoomStateNotifier &engine = container.roomStateProvider();
    providers::ShowCommandDispatcher &dispatcher = container.showCommandDispatcherProvider();
    (void)engine.addTimer(models::Chronel::create({.id = "a", .title = "Ouverture", .durationMs = 600'000}));
    engine.selectTimer("a");

    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    const quint16 oscPort = probe.localPort();
    probe.close();
    providers::RemoteControlSettings &settings = container.remoteControlSettingsProvider();
    settings.setOscPort(oscPort);
    settings.setOscEnabled(true);
    services::OscReceiver &receiver = container.oscControlProvider().receiver();
    if (!receiver.isListening()) {
        std::fprintf(stderr, "OSC: %s\n", qPrintable(receiver.errorText()));
        return 1;
    }
    const QString token = container.remoteTokenProvider().token();

    QTcpServer portProbe;
    portProbe.listen(QHostAddress::LocalHost, 0);
    const quint16 httpPort = portProbe.serverPort();
    portProbe.close();
    // The per-sender command rate guards a show against a runaway button panel; here one sender
    // measures how many commands the server can take, so it is lifted.
    services::ServerLimits limits;
    limits.maxRemoteCommandsPerSecond = 10'000'000;
    // The wall of 1,000 displays comes from one address, and its displays say no hello.
    limits.maxDisplaysPerAddress = limits.maxDisplays;
    limits.displayHelloTimeoutMs = 600'000;
    services::ChronelServer &server = container.serverProvider().createServer(httpPort, limits);
    if (!server.start().ok()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }

    std::printf("bench_remote: %d commands per path, %d displays, %d changes; load average %s\n",
                throughputCommands, displayCount, changes, loadAverage().c_str());

    // Commands per second, no display connected: the receiver, the engine and one broadcast each.
    const QByteArray addTime =
        oscDatagram("/chronel/addtime", token, [](lo_message m) { lo_message_add_int32(m, 1000); });
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(oscPort);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const quint64 before = receiver.datagramCount();
    std::int64_t started = monotonicNs();
    for (int sent = 0; sent < throughputCommands;) {
        for (int i = 0; i < oscWindow; ++i, ++sent) {
            sendto(sender, addTime.constData(), std::size_t(addTime.size()), 0,
                   reinterpret_cast<const sockaddr *>(&target), sizeof target);
        }
        const quint64 expected = before + quint64(sent);
        if (!waitFor([&] { return receiver.datagramCount() >= expected; }, 5000)) {
            std::fprintf(stderr, "OSC datagrams lost\n");
            return 1;
        }
    }
    const double oscRate = throughputCommands / (double(monotonicNs() - started) / 1e9);

    // The same command as the window's buttons give it, in the same windows, each followed by a turn
    // of the event loop as the receiver's are, so that both pay for what the engine's change sets off.
    started = monotonicNs();
    for (int sent = 0; sent < throughputCommands;) {
        for (int i = 0; i < oscWindow; ++i, ++sent) {
            dispatcher.dispatch({.kind = models::ShowCommandKind::AddTime, .ms = 1000});
        }
        QCoreApplication::processEvents();
    }
    const double buttonRate = throughputCommands / (double(monotonicNs() - started) / 1e9);

    // HTTP: one keep-alive connection, each request sent once the previous answer is in, as a
    // button panel does.
    settings.setHttpEnabled(true);
    HttpClient http(httpPort);
    const std::string addTimeRequest = HttpClient::post("addtime", token, R"({"ms":1000})");
    started = monotonicNs();
    for (int sent = 0; sent < throughputCommands; ++sent) {
        http.send(addTimeRequest);
        if (const int status = http.awaitAnswer(); status != 200) {
            std::fprintf(stderr, "HTTP command answered %d\n", status);
            return 1;
        }
    }
    const double httpRate = throughputCommands / (double(monotonicNs() - started) / 1e9);

    std::printf("\n%-34s %12s\n", "commands per second", "commands/s");
    std::printf("%-34s %12.0f\n", "OSC (UDP, 32 in flight)", oscRate);
    std::printf("%-34s %12.0f\n", "HTTP keep-alive (1 in flight)", httpRate);
    std::printf("%-34s %12.0f\n", "button path (dispatcher)", buttonRate);
    engine.reset();

    // Command to the last of 100 displays.
    LineProcess displays(
        {QStringLiteral("--displays"), QString::number(displayCount), QString::number(httpPort)});
    if (displays.next("ready").empty()) {
        std::fprintf(stderr, "the displays did not connect\n");
        return 1;
    }
    const Figures osc = figures(fanOut(displays, 0, [&](const std::string &text) {
        const QByteArray datagram = oscDatagram("/chronel/message", token, [&](lo_message m) {
            lo_message_add_string(m, text.c_str());
            lo_message_add_string(m, "green");
        });
        sendto(sender, datagram.constData(), std::size_t(datagram.size()), 0,
               reinterpret_cast<const sockaddr *>(&target), sizeof target);
    }));
    const Figures viaHttp = figures(fanOut(displays, 1, [&](const std::string &text) {
        http.send(HttpClient::post("message", token, R"({"text":")" + text + R"(","color":"green"})"));
    }));
    // The answers came in while the displays were awaited; each is taken off the connection.
    for (int i = 0; i < changes; ++i) {
        http.awaitAnswer();
    }
    const Figures button = figures(fanOut(displays, 2, [&](const std::string &text) {
        // What the message panel's "Afficher" does.
        dispatcher.dispatch({.kind = models::ShowCommandKind::Message, .text = text});
    }));
    close(sender);
    displays.write("quit");

    std::printf("\n%-34s %10s %10s %10s\n", "command to the last display (ms)", "median", "p95", "max");
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "OSC message", osc.median, osc.p95, osc.max);
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "HTTP message", viaHttp.median, viaHttp.p95, viaHttp.max);
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "button path (dispatcher)", button.median, button.p95,
                button.max);

    // An edit through the show API to the last of 1,000 displays: the current timer renamed (its
    // title is in every display's state), beside the same edit from the window's editor.
    LineProcess wall({QStringLiteral("--displays"), QString::number(wallCount), QString::number(httpPort)});
    if (wall.next("ready").empty()) {
        std::fprintf(stderr, "the 1,000 displays did not connect\n");
        return 1;
    }
    // A connection of its own: the first one was closed while the wall connected.
    HttpClient api(httpPort);
    const auto awaitEach = [&](std::vector<double> latencies) {
        for (int i = 0; i < changes; ++i) {
            api.awaitAnswer();
        }
        return latencies;
    };
    const std::vector<double> edit = awaitEach(fanOut(wall, 3, [&](const std::string &text) {
        api.send(HttpClient::request("PATCH", "/api/v1/timers/a", token, R"({"title":")" + text + R"("})"));
    }));
    const std::vector<double> window = fanOut(wall, 5, [&](const std::string &text) {
        models::Chronel renamed = engine.state()->timers->front();
        renamed.title = text;
        dispatcher.dispatch({.kind = models::ShowCommandKind::UpdateTimer, .timer = renamed});
    });
    wall.write("quit");
    std::printf("\n%-34s %10s %10s\n", "change to the last of 1,000 (ms)", "median", "p99");
    for (const auto &[name, values] :
         {std::pair{"API edit (PATCH timer)", &edit}, std::pair{"window's edit (dispatcher)", &window}}) {
        std::printf("%-34s %10.2f %10.2f\n", name, percentile(*values, 0.5), percentile(*values, 0.99));
    }
    settings.setOscEnabled(false);
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--displays") {
        return runDisplaySwarm(std::atoi(argv[2]), quint16(std::atoi(argv[3])), paths * changes);
    }
    QCoreApplication app(argc, argv);
    return runBenchmark();
}
