// Speed of remote control: commands per second over OSC, and the time from a command to the last
// of 100 displays, beside the window's button path (the same engine operation called directly,
// as the panels' view models do).
// Run from a Release build: build-rel/bench/remote/bench_remote
// The displays are a second process of this program holding 100 WebSocket connections on
// loopback, on plain epoll sockets so that the figures are the program's. Each change carries its
// send time (CLOCK_MONOTONIC, shared by both processes) in the speaker message. The machine's load
// average is printed: on a shared machine compare the columns of one run, not separate runs.
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/container.h"
#include "providers/osc_control_provider.h"
#include "providers/remote_control_settings.h"
#include "providers/room_state_provider.h"
#include "providers/server_provider.h"
#include "services/remote/osc_receiver.h"
#include "services/remote/remote_token_store.h"
#include "services/server/chronel_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QUdpSocket>

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace chronel;

namespace {

constexpr int displayCount = 100;
constexpr int changes = 50;
// Each path numbers its changes apart: path p marks changes p * changes + 1 to (p + 1) * changes.
constexpr int paths = 3;
constexpr int throughputCommands = 20'000;
// Datagrams in flight at once: a UDP sender that outruns the receiver loses datagrams, so the
// sender waits for each window to be read.
constexpr int oscWindow = 32;

std::int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs = 30'000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// --- Displays (child process) ------------------------------------------------------------------

// N displays on epoll: "ready" once all have their first state, then "ack <change> <ns>" when the
// last of them got the state whose message reads "bench#<change>#<sent ns>".
int runDisplays(int count, quint16 port) {
    const int epoll = epoll_create1(0);
    struct Display {
        int fd = -1;
        bool open = false;
        bool upgraded = false;
        int messages = 0;
        std::string input;
    };
    std::vector<Display> displays(static_cast<std::size_t>(count));
    std::vector<int> arrivals(paths * changes + 1, 0);
    int ready = 0;
    const std::string handshake =
        "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        displays[i].fd = fd;
        epoll_event event{.events = EPOLLIN | EPOLLOUT, .data = {.u32 = static_cast<std::uint32_t>(i)}};
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    epoll_event input{.events = EPOLLIN, .data = {.u32 = 0xffffffffU}};
    epoll_ctl(epoll, EPOLL_CTL_ADD, STDIN_FILENO, &input);

    const std::string marker = "bench#";
    const auto onMessage = [&](Display &display, std::string_view payload) {
        if (display.messages++ == 0) {
            if (++ready == count) {
                say("ready");
            }
            return;
        }
        const std::size_t at = payload.find(marker);
        if (at == std::string_view::npos) {
            return;
        }
        const std::string rest(payload.substr(at + marker.size(), 40));
        const int change = std::atoi(rest.c_str());
        if (change < 1 || change > paths * changes) {
            return;
        }
        if (++arrivals[static_cast<std::size_t>(change)] == count) {
            const std::int64_t sent = std::atoll(rest.c_str() + rest.find('#') + 1);
            say("ack " + std::to_string(change) + " " + std::to_string(monotonicNs() - sent));
        }
    };
    std::vector<epoll_event> events(256);
    char buffer[64 * 1024];
    for (bool running = true; running;) {
        const int n = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), -1);
        for (int i = 0; i < n; ++i) {
            const epoll_event &event = events[static_cast<std::size_t>(i)];
            if (event.data.u32 == 0xffffffffU) {
                running = read(STDIN_FILENO, buffer, sizeof buffer) > 0;
                continue;
            }
            Display &display = displays[event.data.u32];
            if (!display.open && (event.events & EPOLLOUT) != 0) {
                display.open = true;
                epoll_event in{.events = EPOLLIN, .data = event.data};
                epoll_ctl(epoll, EPOLL_CTL_MOD, display.fd, &in);
                ::send(display.fd, handshake.data(), handshake.size(), MSG_NOSIGNAL);
            }
            if ((event.events & EPOLLIN) == 0) {
                continue;
            }
            ssize_t size = 0;
            while ((size = recv(display.fd, buffer, sizeof buffer, 0)) > 0) {
                display.input.append(buffer, static_cast<std::size_t>(size));
            }
            std::string &bytes = display.input;
            if (!display.upgraded) {
                const std::size_t end = bytes.find("\r\n\r\n");
                if (end == std::string::npos) {
                    continue;
                }
                display.upgraded = true;
                bytes.erase(0, end + 4);
            }
            // Server frames are unmasked; each state is one text frame.
            std::size_t offset = 0;
            while (bytes.size() - offset >= 2) {
                const auto *head = reinterpret_cast<const unsigned char *>(bytes.data() + offset);
                std::size_t header = 2;
                std::uint64_t length = head[1] & 0x7fU;
                if (length == 126) {
                    header = 4;
                    if (bytes.size() - offset < header) {
                        break;
                    }
                    length = (std::uint64_t(head[2]) << 8) | head[3];
                } else if (length == 127) {
                    header = 10;
                    if (bytes.size() - offset < header) {
                        break;
                    }
                    length = 0;
                    for (int b = 2; b < 10; ++b) {
                        length = (length << 8) | head[b];
                    }
                }
                if (bytes.size() - offset < header + length) {
                    break;
                }
                if ((head[0] & 0x0fU) == 0x1U) {
                    onMessage(display, std::string_view(bytes).substr(offset + header, length));
                }
                offset += header + length;
            }
            bytes.erase(0, offset);
        }
    }
    for (const Display &display : displays) {
        close(display.fd);
    }
    close(epoll);
    return 0;
}

// --- The program (parent process) ---------------------------------------------------------------

class DisplayProcess {
public:
    explicit DisplayProcess(quint16 port) {
        QObject::connect(&_process, &QProcess::readyReadStandardOutput, [this] {
            while (_process.canReadLine()) {
                _lines.push_back(_process.readLine().trimmed().toStdString());
            }
        });
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--displays"), QString::number(displayCount), QString::number(port)});
        _process.waitForStarted();
    }
    ~DisplayProcess() {
        _process.closeWriteChannel();
        if (!_process.waitForFinished(10'000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    // Waits for the next line that starts with the prefix and gives its rest; none on time-out.
    std::optional<std::string> next(const std::string &prefix) {
        std::optional<std::string> found;
        waitFor([&] {
            while (_read < _lines.size()) {
                const std::string &line = _lines[_read++];
                if (line.rfind(prefix, 0) == 0) {
                    found = line.substr(prefix.size());
                    return true;
                }
            }
            return false;
        });
        return found;
    }

private:
    QProcess _process;
    std::vector<std::string> _lines;
    std::size_t _read = 0;
};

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
std::vector<double> fanOut(DisplayProcess &displays, int path,
                           const std::function<void(const std::string &)> &change) {
    std::vector<double> latencies;
    for (int i = path * changes + 1; i <= (path + 1) * changes; ++i) {
        change("bench#" + std::to_string(i) + "#" + std::to_string(monotonicNs()));
        const auto ack = displays.next("ack " + std::to_string(i) + " ");
        if (!ack) {
            std::fprintf(stderr, "change %d did not reach every display\n", i);
            return latencies;
        }
        latencies.push_back(std::atof(ack->c_str()) / 1e6);
        // Apart like an operator's presses, so each change goes out on a quiet loop.
        waitFor([deadline = QDeadlineTimer(20)] { return deadline.hasExpired(); });
    }
    return latencies;
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

int runBenchmark() {
    // A home of its own: the benchmark must not touch the operator's show or settings.
    const QString home = QDir::temp().filePath(QStringLiteral("chronel-bench-remote"));
    QDir(home).removeRecursively();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
    setLogWriter([](std::string_view) {});

    models::SystemClock clock;
    providers::Container container(clock);
    providers::RoomStateNotifier &engine = container.roomStateProvider();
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
    services::ChronelServer &server = container.serverProvider().createServer(httpPort);
    if (!server.start().ok()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }

    std::printf("bench_remote: %d commands per path, %d displays, %d changes; load average %.2f\n",
                throughputCommands, displayCount, changes, loadAverage());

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

    // The same operation in the same windows, each followed by a turn of the event loop as the
    // receiver's are, so that both pay for what the engine's change sets off.
    started = monotonicNs();
    for (int sent = 0; sent < throughputCommands;) {
        for (int i = 0; i < oscWindow; ++i, ++sent) {
            engine.addTime(1000);
        }
        QCoreApplication::processEvents();
    }
    const double buttonRate = throughputCommands / (double(monotonicNs() - started) / 1e9);

    std::printf("\n%-34s %12s\n", "commands per second", "commands/s");
    std::printf("%-34s %12.0f\n", "OSC (UDP, 32 in flight)", oscRate);
    std::printf("%-34s %12s\n", "HTTP keep-alive", "-");
    std::printf("%-34s %12.0f\n", "button path (engine directly)", buttonRate);
    engine.reset();

    // Command to the last of 100 displays.
    DisplayProcess displays(httpPort);
    if (!displays.next("ready")) {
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
    const Figures button = figures(fanOut(displays, 2, [&](const std::string &text) {
        // What the message panel's "Afficher" does.
        engine.showMessage(text, models::MessageColor::green);
    }));
    close(sender);

    std::printf("\n%-34s %10s %10s %10s\n", "command to the last display (ms)", "median", "p95", "max");
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "OSC message", osc.median, osc.p95, osc.max);
    std::printf("%-34s %10s %10s %10s\n", "HTTP message", "-", "-", "-");
    std::printf("%-34s %10.2f %10.2f %10.2f\n", "button path (engine directly)", button.median, button.p95,
                button.max);
    settings.setOscEnabled(false);
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--displays") {
        return runDisplays(std::atoi(argv[2]), quint16(std::atoi(argv[3])));
    }
    QCoreApplication app(argc, argv);
    return runBenchmark();
}
