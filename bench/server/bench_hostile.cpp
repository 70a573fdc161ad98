// The server under hostile clients: each attack of the list below runs for a few seconds against a
// fresh headless program (the real binary, a home of its own), while this process, from other
// loopback addresses, opens a new display and asks /api/status every 250 ms and a controller on
// 127.0.0.1 gives a command. For each attack it prints how long the display took from its connection
// (upgrade and hello sent at once) to its first state, how long /api/status took (median, worst,
// failed), the controller's answers, the server's CPU over the attack and its peak resident memory
// (VmHWM: the whole life of the process, which is started afresh for each attack).
//   build-rel/bench/server/bench_hostile [--program path/to/chronel] [--seconds 5] [--only name]
// It runs in a network namespace of its own when the system allows one (unshare --net), so that
// its ports and its thousands of loopback addresses meet nobody else's; otherwise on the machine's
// loopback. The attacks run in a second process of this program, so that they do not share this
// process's time with the probes.
#include "bench/common/event_wait.h"
#include "bench/common/line_process.h"
#include "bench/common/loopback_client.h"
#include "bench/common/percentile.h"
#include "bench/common/process_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace chronel;
using namespace chronel::bench;

namespace {

constexpr quint16 serverPort = 28600;
constexpr quint16 oscPort = 8000; // the program's default
constexpr const char *displayProbeFrom = "127.0.0.3";
constexpr const char *statusProbeFrom = "127.0.0.4";
constexpr const char *controllerFrom = "127.0.0.1";
constexpr int probeTimeoutMs = 3000;

double msSince(std::int64_t startNs) {
    return static_cast<double>(monotonicNs() - startNs) / 1e6;
}

// --- Sockets ---------------------------------------------------------------------------------

sockaddr_in address(const char *text, quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

// A non-blocking TCP connection from the loopback address given to the server, or -1.
int connectFrom(const std::string &source, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (receiveBuffer > 0) {
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    const sockaddr_in local = address(source.c_str(), 0);
    const sockaddr_in remote = address("127.0.0.1", serverPort);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendSome(int fd, std::string_view bytes) {
    (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Reads what is there; false once the server closed the connection.
bool drain(int fd, std::string *into = nullptr) {
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            if (into != nullptr) {
                into->append(buffer, static_cast<std::size_t>(got));
            }
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// A client's WebSocket frame: masked with a zero key, so the payload goes as it is.
std::string maskedFrame(std::string_view payload, unsigned char opcode = 0x81) {
    std::string frame(1, static_cast<char>(opcode));
    if (payload.size() < 126) {
        frame += static_cast<char>(0x80 | payload.size());
    } else {
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xff);
    }
    frame.append(4, '\0');
    frame.append(payload);
    return frame;
}

std::string upgradeRequest(const char *target = "/ws?view=lean") {
    std::string request(displayUpgradeRequest);
    request.replace(request.find("/ws"), 3, target);
    return request;
}

const std::string helloMessage = R"({"type":"hello","data":{"client_id":"ecran-test"}})";

std::string oscMessage(const std::string &path, const std::string &argument) {
    const auto padded = [](std::string text) {
        text += '\0';
        while (text.size() % 4 != 0) {
            text += '\0';
        }
        return text;
    };
    return padded(path) + padded(",s") + padded(argument);
}

// The n-th address of a block of loopback addresses (127.<block>.x.y), never .0 or .255.
std::string loopbackAddress(int block, int n) {
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// --- Attacks (in the second process) -----------------------------------------------------------

struct AttackContext {
    std::string token;
    long long sent = 0;                         // requests, messages or datagrams sent
    long long reopened = 0;                     // connections the server closed that the attack opened again
    std::map<std::string, long long> answers{}; // status lines seen
};

// Connections the attack keeps open: each one the server closes is opened again (once per sweep),
// with its opening bytes sent again.
class HeldConnections {
public:
    struct Held {
        std::string from;
        int fd = -1;
    };
    HeldConnections(std::string opening, int receiveBuffer, bool readAnswers)
        : _opening(std::move(opening)), _receiveBuffer(receiveBuffer), _read(readAnswers) {}
    ~HeldConnections() {
        for (const Held &held : _held) {
            if (held.fd >= 0) {
                ::close(held.fd);
            }
        }
    }
    void open(const std::string &from, AttackContext &context) {
        _held.push_back({from, -1});
        _open(_held.back());
        ++context.sent;
    }
    // Opens again what the server closed; call every ~200 ms. Gives the number reopened.
    long long sweep(AttackContext &context) {
        long long reopened = 0;
        for (Held &held : _held) {
            if (held.fd >= 0 && _alive(held.fd)) {
                continue;
            }
            if (held.fd >= 0) {
                ::close(held.fd);
                ++reopened;
            }
            _open(held);
            ++context.sent;
        }
        return reopened;
    }
    std::vector<Held> &all() { return _held; }

private:
    void _open(Held &held) {
        held.fd = connectFrom(held.from, _receiveBuffer);
        if (held.fd >= 0 && !_opening.empty()) {
            // Sent once the connection is up: wait a moment for the handshake on loopback.
            pollfd writable{held.fd, POLLOUT, 0};
            (void)::poll(&writable, 1, 20);
            sendSome(held.fd, _opening);
        }
    }
    bool _alive(int fd) const {
        if (_read) {
            return drain(fd);
        }
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }
    std::string _opening;
    int _receiveBuffer;
    bool _read;
    std::vector<Held> _held;
};

// Runs body every periodMs (0: as often as it can) until "quit" arrives on standard input.
void untilQuit(int periodMs, const std::function<void()> &body) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    std::int64_t next = monotonicNs();
    for (;;) {
        const int wait =
            periodMs == 0 ? 0
                          : static_cast<int>(std::max<std::int64_t>(0, (next - monotonicNs()) / 1'000'000));
        if (::poll(&input, 1, wait) > 0) {
            char buffer[64];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0 || std::string_view(buffer, static_cast<std::size_t>(got)).find("quit") !=
                                std::string_view::npos) {
                return;
            }
        }
        if (monotonicNs() >= next) {
            body();
            next = monotonicNs() + std::int64_t(periodMs) * 1'000'000;
        }
    }
}

void holdWhileRunning(HeldConnections &held, AttackContext &context) {
    say("ready");
    untilQuit(200, [&] { context.reopened += held.sweep(context); });
}

void silentDisplays(AttackContext &context, int addresses, int perAddress) {
    HeldConnections held(upgradeRequest(), 0, true);
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i) {
            held.open(loopbackAddress(10, a), context);
        }
    }
    holdWhileRunning(held, context);
}

void unreadImages(AttackContext &context, const char *file, int addresses, int perAddress) {
    HeldConnections held(std::string("GET /hosted_images/") + file + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                         4096, false);
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i) {
            held.open(loopbackAddress(20, a), context);
        }
    }
    holdWhileRunning(held, context);
}

void forgedOsc(AttackContext &context, const std::vector<std::string> &sources, int perRound, int periodMs) {
    std::vector<int> sockets;
    for (const std::string &source : sources) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in local = address(source.c_str(), 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0) {
            sockets.push_back(fd);
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    const sockaddr_in server = address("127.0.0.1", oscPort);
    std::mt19937 random(29);
    std::size_t next = 0;
    say("ready");
    untilQuit(periodMs, [&] {
        for (int i = 0; i < perRound && !sockets.empty(); ++i) {
            const std::string datagram = oscMessage("/chronel/start", "guess-" + std::to_string(random()));
            (void)::sendto(sockets[next++ % sockets.size()], datagram.data(), datagram.size(), MSG_DONTWAIT,
                           reinterpret_cast<const sockaddr *>(&server), sizeof server);
            ++context.sent;
        }
    });
    for (const int fd : sockets) {
        ::close(fd);
    }
}

// Requests on connections of their own (Connection: close), a round every periodMs; the first line
// of each answer is counted.
void requestRounds(AttackContext &context, const std::string &from, const std::vector<std::string> &requests,
                   int periodMs) {
    std::vector<std::pair<int, std::string>> waiting;
    say("ready");
    untilQuit(periodMs, [&] {
        for (auto &[fd, input] : waiting) {
            drain(fd, &input);
            context.answers[input.substr(0, input.find("\r\n"))]++;
            ::close(fd);
        }
        waiting.clear();
        for (const std::string &request : requests) {
            const int fd = connectFrom(from);
            if (fd < 0) {
                continue;
            }
            pollfd writable{fd, POLLOUT, 0};
            (void)::poll(&writable, 1, 50);
            sendSome(fd, request);
            waiting.emplace_back(fd, std::string());
            ++context.sent;
        }
    });
    for (auto &[fd, input] : waiting) {
        ::close(fd);
    }
}

// Displays that, once upgraded, send the messages given in turn as fast as their sockets take them;
// one the server closes is opened again.
void chattyDisplays(AttackContext &context, int count, const std::vector<std::string> &messages) {
    HeldConnections held(upgradeRequest(), 0, true);
    for (int i = 0; i < count; ++i) {
        held.open(loopbackAddress(30, i), context);
    }
    std::vector<std::string> frames;
    for (const std::string &message : messages) {
        frames.push_back(maskedFrame(message));
    }
    std::int64_t nextSweep = monotonicNs();
    std::size_t turn = 0;
    say("ready");
    untilQuit(0, [&] {
        if (monotonicNs() >= nextSweep) {
            context.reopened += held.sweep(context);
            nextSweep = monotonicNs() + 200'000'000;
        }
        for (HeldConnections::Held &display : held.all()) {
            if (display.fd >= 0) {
                (void)drain(display.fd);
                const std::string &frame = frames[turn++ % frames.size()];
                if (::send(display.fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
                    ++context.sent;
                }
            }
        }
    });
}

// Keep-alive connections asking the same request again as soon as the answer's head is in.
void requestLoop(AttackContext &context, const std::string &request, int connections) {
    struct Loop {
        int fd = -1;
        std::string input;
    };
    std::vector<Loop> loops(static_cast<std::size_t>(connections));
    const auto open = [&](Loop &loop) {
        loop.fd = connectFrom("127.0.0.40");
        pollfd writable{loop.fd, POLLOUT, 0};
        (void)::poll(&writable, 1, 50);
        sendSome(loop.fd, request);
        loop.input.clear();
        ++context.sent;
    };
    for (Loop &loop : loops) {
        open(loop);
    }
    say("ready");
    untilQuit(0, [&] {
        std::vector<pollfd> readable;
        for (const Loop &loop : loops) {
            readable.push_back({loop.fd, POLLIN, 0});
        }
        (void)::poll(readable.data(), readable.size(), 5);
        for (Loop &loop : loops) {
            if (!drain(loop.fd, &loop.input)) {
                ::close(loop.fd);
                ++context.reopened;
                open(loop);
                continue;
            }
            // HEAD answers and small bodies: an answer is its head (and its body for GET).
            for (std::size_t end; (end = loop.input.find("\r\n\r\n")) != std::string::npos;) {
                std::size_t bodyBytes = 0;
                const std::size_t length = loop.input.find("Content-Length: ");
                if (request.rfind("GET", 0) == 0 && length != std::string::npos && length < end) {
                    bodyBytes = std::strtoull(loop.input.c_str() + length + 16, nullptr, 10);
                }
                if (loop.input.size() < end + 4 + bodyBytes) {
                    break;
                }
                context.answers[loop.input.substr(0, loop.input.find("\r\n"))]++;
                loop.input.erase(0, end + 4 + bodyBytes);
                sendSome(loop.fd, request);
                ++context.sent;
            }
        }
    });
    for (const Loop &loop : loops) {
        ::close(loop.fd);
    }
}

// Displays that connect, say hello with an id full of terminal escapes and NUL, and leave.
void escapedIds(AttackContext &context) {
    const std::string hello =
        maskedFrame(R"({"type":"hello","data":{"client_id":"\u001b[2J\u001b]0;pwned\u0007\u0000x"}})");
    say("ready");
    untilQuit(50, [&] {
        const int fd = connectFrom("127.0.0.50");
        pollfd writable{fd, POLLOUT, 0};
        (void)::poll(&writable, 1, 50);
        sendSome(fd, upgradeRequest() + hello);
        ++context.sent;
        (void)::poll(&writable, 1, 20);
        ::close(fd);
    });
}

int runAttack(const std::string &name, const std::string &token) {
    raiseFileLimit();
    AttackContext context{.token = token};
    const std::string host = "Host: 127.0.0.1:" + std::to_string(serverPort) + "\r\n";
    if (name == "silent-2") {
        silentDisplays(context, 2, 1000);
    } else if (name == "silent-1000") {
        silentDisplays(context, 1000, 2);
    } else if (name == "unread-20MB") {
        unreadImages(context, "big20.png", 1, 150);
    } else if (name == "unread-3MB") {
        unreadImages(context, "image3.png", 5, 250);
    } else if (name == "forged-osc") {
        forgedOsc(context, {controllerFrom}, 10, 1000);
    } else if (name == "cross-origin") {
        const std::string post = "POST /api/v1/start HTTP/1.1\r\n" + host +
                                 "Origin: http://page.example\r\nContent-Type: text/plain\r\n"
                                 "Content-Length: 0\r\nConnection: close\r\n\r\n";
        requestRounds(context, controllerFrom, std::vector<std::string>(10, post), 1000);
    } else if (name == "junk") {
        chattyDisplays(context, 32, {"x"});
    } else if (name == "resync-hello") {
        chattyDisplays(context, 32, {R"({"type":"resync"})", helloMessage});
    } else if (name == "head-64MB") {
        requestLoop(context, "HEAD /hosted_images/big64.bin HTTP/1.1\r\n" + host + "\r\n", 8);
    } else if (name == "udp-3000") {
        std::vector<std::string> sources;
        for (int i = 0; i < 3000; ++i) {
            sources.push_back(loopbackAddress(60, i));
        }
        forgedOsc(context, sources, 100, 10);
    } else if (name == "descriptors") {
        HeldConnections held({}, 0, true);
        for (int i = 0; i < 1100; ++i) {
            held.open(loopbackAddress(70, i / 200), context);
        }
        holdWhileRunning(held, context);
    } else if (name == "rebinding") {
        requestLoop(context, "GET /api/status HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 4);
    } else if (name == "escapes") {
        escapedIds(context);
    } else if (name == "expect-propfind") {
        requestRounds(context, "127.0.0.40",
                      {"POST /api/v1/start HTTP/1.1\r\n" + host + "Authorization: Bearer " + token +
                           "\r\nExpect: 100-continue\r\nContent-Length: 999999\r\nConnection: close\r\n\r\n",
                       "PROPFIND / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n"},
                      100);
    } else {
        say("unknown attack " + name);
        return 1;
    }
    std::string answers;
    for (const auto &[line, count] : context.answers) {
        answers += (answers.empty() ? "" : ", ") + (line.empty() ? std::string("(nothing)") : line) + " ×" +
                   std::to_string(count);
    }
    say("result " + std::to_string(context.sent) + " " + std::to_string(context.reopened) + " " + answers);
    return 0;
}

// --- Probes (in this process) ----------------------------------------------------------------

// Waits until the condition holds on what arrived, or the time is up; false when it never did.
bool readUntil(int fd, std::string &input, std::int64_t deadlineNs, const std::function<bool()> &done) {
    while (!done()) {
        const int left = static_cast<int>((deadlineNs - monotonicNs()) / 1'000'000);
        if (left <= 0) {
            return false;
        }
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, left) <= 0) {
            continue;
        }
        if (!drain(fd, &input)) {
            return done();
        }
    }
    return true;
}

bool waitWritable(int fd, std::int64_t deadlineNs) {
    pollfd writable{fd, POLLOUT, 0};
    const int left = static_cast<int>(std::max<std::int64_t>(1, (deadlineNs - monotonicNs()) / 1'000'000));
    if (::poll(&writable, 1, left) <= 0) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0;
}

// What one probe saw: the time it took, or why it failed.
struct Probe {
    double ms = -1;
    std::string failure{};
    int status = 0;
};

// Why a probe that did not get its answer failed: the answer's status, the server closing, or time.
std::string failureOf(const std::string &input, bool closed) {
    if (input.rfind("HTTP/1.1 ", 0) == 0 && input.size() > 12) {
        return "status " + input.substr(9, 3);
    }
    return closed ? "closed" : "no answer in " + std::to_string(probeTimeoutMs / 1000) + " s";
}

// A new display: connected, upgraded, hello sent, first state received.
Probe probeDisplay() {
    const std::int64_t start = monotonicNs();
    const std::int64_t deadline = start + std::int64_t(probeTimeoutMs) * 1'000'000;
    const int fd = connectFrom(displayProbeFrom);
    Probe probe{.failure = "no connection"};
    if (fd >= 0 && waitWritable(fd, deadline)) {
        sendSome(fd, upgradeRequest() + maskedFrame(helloMessage));
        std::string input;
        std::string head;
        bool upgraded = false;
        bool gotState = false;
        const bool done = readUntil(fd, input, deadline, [&] {
            if (!upgraded && input.find("\r\n\r\n") != std::string::npos &&
                input.rfind("HTTP/1.1 101", 0) != 0) {
                head = input;
                return true; // refused (503 or other)
            }
            takeDisplayMessages(input, upgraded, [&](std::string_view) { gotState = true; });
            return gotState;
        });
        if (gotState) {
            probe = {.ms = msSince(start)};
        } else {
            probe.failure = failureOf(head, !done && msSince(start) < probeTimeoutMs);
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return probe;
}

// One HTTP request on a connection of its own: the time to the whole 200 answer, or the failure.
Probe probeRequest(const char *from, const std::string &request) {
    const std::int64_t start = monotonicNs();
    const std::int64_t deadline = start + std::int64_t(probeTimeoutMs) * 1'000'000;
    const int fd = connectFrom(from);
    Probe probe{.failure = "no connection"};
    if (fd >= 0 && waitWritable(fd, deadline)) {
        sendSome(fd, request);
        std::string input;
        const bool whole = readUntil(fd, input, deadline, [&] {
            const std::size_t end = input.find("\r\n\r\n");
            if (end == std::string::npos) {
                return false;
            }
            const std::size_t length = input.find("Content-Length: ");
            const std::size_t body = length != std::string::npos && length < end
                                         ? std::strtoull(input.c_str() + length + 16, nullptr, 10)
                                         : 0;
            return input.size() >= end + 4 + body;
        });
        probe.status = input.size() > 12 ? std::atoi(input.c_str() + 9) : 0;
        if (whole && probe.status == 200) {
            probe = {.ms = msSince(start), .status = 200};
        } else {
            probe.failure = failureOf(input, !whole && msSince(start) < probeTimeoutMs);
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return probe;
}

// --- The server --------------------------------------------------------------------------------

double processCpuOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

class HeadlessServer {
public:
    HeadlessServer(const QString &program, int descriptorLimit) {
        const QString data = _home.filePath(QStringLiteral("data"));
        _hosted = data + QStringLiteral("/Chronel/Chronel/hosted_images");
        QDir().mkpath(_hosted);
        _host(QStringLiteral("big20.png"), 20 * 1024 * 1024);
        _host(QStringLiteral("image3.png"), 3 * 1024 * 1024);
        _host(QStringLiteral("big64.bin"), 64 * 1024 * 1024);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), _home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _home.path());
        _process.setProcessEnvironment(environment);
        _process.setProcessChannelMode(QProcess::MergedChannels);
        if (descriptorLimit > 0) {
            _process.setChildProcessModifier([descriptorLimit] {
                const rlimit limit{static_cast<rlim_t>(descriptorLimit),
                                   static_cast<rlim_t>(descriptorLimit)};
                setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        _process.start(program,
                       {QStringLiteral("--headless"), QStringLiteral("--port"), QString::number(serverPort),
                        QStringLiteral("--remote-http"), QStringLiteral("--remote-osc")});
        QByteArray output;
        _ready = waitFor(
            [&] {
                output += _process.readAll();
                return output.contains("sans fenêtre") && output.contains("jeton créé");
            },
            15'000);
        const int at = output.indexOf("utilisateur dans ");
        if (at >= 0) {
            const QByteArray path = output.mid(at + 17, output.indexOf('\n', at) - at - 17).trimmed();
            QFile file(QString::fromUtf8(path));
            if (file.open(QIODevice::ReadOnly)) {
                _token = file.readAll().trimmed().toStdString();
            }
        }
        if (!_ready) {
            std::printf("the server did not start:\n%s\n", output.constData());
        }
        QObject::connect(&_process, &QProcess::readyRead, [this] { _log += _process.readAll(); });
    }
    ~HeadlessServer() {
        _process.terminate();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished();
        }
    }
    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] const std::string &token() const { return _token; }
    [[nodiscard]] qint64 pid() const { return _process.processId(); }
    [[nodiscard]] bool running() const { return _process.state() == QProcess::Running; }
    [[nodiscard]] int logLines() const { return static_cast<int>(_log.count('\n')); }
    // The most frequent log line during the attack (its first 60 bytes after the time stamp) and how
    // often it came.
    [[nodiscard]] std::pair<std::string, int> mostFrequentLine() const {
        std::map<std::string, int> counts;
        for (const QByteArray &line : _log.split('\n')) {
            const int text = line.indexOf(' ', line.indexOf(']') + 1);
            if (!line.isEmpty()) {
                counts[line.mid(std::max(0, text)).left(60).toStdString()]++;
            }
        }
        std::pair<std::string, int> top;
        for (const auto &[line, count] : counts) {
            if (count > top.second) {
                top = {line, count};
            }
        }
        return top;
    }

private:
    void _host(const QString &name, qint64 bytes) {
        QFile file(_hosted + QLatin1Char('/') + name);
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray block(1024 * 1024, 'x');
            for (qint64 written = 0; written < bytes; written += block.size()) {
                file.write(block);
            }
        }
    }
    QTemporaryDir _home;
    QString _hosted;
    QProcess _process;
    QByteArray _log;
    std::string _token;
    bool _ready = false;
};

// What the server may hold under each attack, above the ~30 MB of the idle program, from the limits
// of services/server/server_limits.h:
// - HTTP: 1,000 connections, each at most a 64 KiB request and a 32 KiB part of a file unsent,
//   about 100 MiB;
// - displays: 2,000, each with at most a 64 KiB message on its way in (the states they are sent
//   are read here), about 130 MiB;
// - UDP: one datagram at a time, nothing held per sender.
constexpr int idleMB = 30;
constexpr int httpBoundMB = idleMB + 100;
constexpr int displayBoundMB = idleMB + 130;
constexpr int datagramBoundMB = idleMB + 10;

struct Attack {
    const char *name;
    const char *what;
    int boundMB = httpBoundMB;
    int descriptorLimit = 0;
};

const std::vector<Attack> attacks = {
    {"none", "no attack (the reference)", idleMB},
    {"silent-2", "2 addresses hold 1,000 silent displays each (no hello), reopened when closed",
     displayBoundMB},
    {"silent-1000", "1,000 addresses hold 2 silent displays each", displayBoundMB},
    {"unread-20MB", "150 requests for a 20 MB hosted image, never read"},
    {"unread-3MB", "5 addresses x 250 requests for a 3 MB hosted image, never read"},
    {"forged-osc", "10 OSC datagrams a second, wrong token, the controller's address as source",
     datagramBoundMB},
    {"cross-origin", "10 POSTs a second without credentials from a page, from 127.0.0.1"},
    {"junk", "32 displays send 1-byte non-JSON messages as fast as they can", displayBoundMB},
    {"resync-hello", "32 displays send resync and hello in a loop", displayBoundMB},
    {"head-64MB", "HEAD of a 64 MB hosted file in a loop, 8 connections"},
    {"udp-3000", "3,000 UDP senders guessing tokens (10,000 datagrams a second)", datagramBoundMB},
    {"descriptors", "descriptor limit 1,024 and 1,100 silent connections", httpBoundMB, 1024},
    {"rebinding", "GET /api/status with Host: attacker.example in a loop, 4 connections"},
    {"escapes", "displays say hello with terminal escapes and NUL in their id, 20 a second", displayBoundMB},
    {"expect-propfind", "Expect: 100-continue on a 1 MB command, and PROPFIND, 20 a second"},
};

std::string figure(const std::vector<Probe> &probes) {
    std::vector<double> answered;
    std::map<std::string, int> failures;
    for (const Probe &probe : probes) {
        if (probe.ms >= 0) {
            answered.push_back(probe.ms);
        } else {
            failures[probe.failure]++;
        }
    }
    char text[96];
    if (answered.empty()) {
        std::snprintf(text, sizeof text, "none of %zu answered", probes.size());
    } else {
        std::snprintf(text, sizeof text, "median %6.1f, worst %7.1f ms, %zu/%zu failed",
                      percentile(answered, 0.5), percentile(answered, 1.0), probes.size() - answered.size(),
                      probes.size());
    }
    std::string line = text;
    for (const auto &[failure, count] : failures) {
        line += (line.size() == std::strlen(text) ? ": " : ", ") + failure + " ×" + std::to_string(count);
    }
    return line;
}

void runCase(const QString &program, const Attack &attack, int seconds) {
    HeadlessServer server(program, attack.descriptorLimit);
    if (!server.ready()) {
        return;
    }
    spin(300);
    const long rssAtStart = statusKiB("VmRSS:", server.pid());
    std::unique_ptr<LineProcess> attacker;
    if (std::string_view(attack.name) != "none") {
        attacker = std::make_unique<LineProcess>(
            QStringList{QStringLiteral("--attack"), QString::fromLatin1(attack.name),
                        QStringLiteral("--token"), QString::fromStdString(server.token())});
        if (attacker->next("ready", 60'000).empty() && !attacker->running()) {
            std::printf("%s: the attack did not start\n", attack.name);
            return;
        }
        spin(500); // let it take hold
    }
    const double cpuBefore = processCpuOf(server.pid());
    const std::int64_t start = monotonicNs();
    std::vector<Probe> displays;
    std::vector<Probe> statuses;
    std::map<int, int> controlAnswers;
    const std::string status = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serverPort) +
                               "\r\nConnection: close\r\n\r\n";
    const std::string control =
        "POST /api/v1/reset HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(serverPort) +
        "\r\nAuthorization: Bearer " + server.token() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    int round = 0;
    while (msSince(start) < seconds * 1000.0) {
        const std::int64_t roundStart = monotonicNs();
        displays.push_back(probeDisplay());
        statuses.push_back(probeRequest(statusProbeFrom, status));
        if (round++ % 4 == 0) {
            controlAnswers[probeRequest(controllerFrom, control).status]++;
        }
        const double left = 250.0 - msSince(roundStart);
        if (left > 0) {
            spin(static_cast<int>(left));
        }
    }
    const double elapsed = msSince(start) / 1000.0;
    const double cpu = processCpuOf(server.pid()) - cpuBefore;
    std::string result;
    if (attacker) {
        attacker->write("quit\n");
        result = attacker->next("result ", 20'000);
    }
    const long peak = statusKiB("VmHWM:", server.pid());
    std::string controls;
    for (const auto &[code, count] : controlAnswers) {
        controls += (controls.empty() ? "" : ", ") +
                    (code == 0 ? std::string("none") : std::to_string(code)) + " ×" + std::to_string(count);
    }
    std::printf("\n%-16s %s\n", attack.name, attack.what);
    std::printf("  new display, connect to 1st state: %s\n", figure(displays).c_str());
    std::printf("  /api/status:                       %s\n", figure(statuses).c_str());
    std::printf("  controller's command (127.0.0.1):  %s\n", controls.c_str());
    std::printf("  server: CPU %.0f %% of a core, resident %.1f MB at start, peak %.1f MB (bound %d MB%s); "
                "%s; log %d "
                "lines\n",
                100.0 * cpu / elapsed, double(rssAtStart) / 1024.0, double(peak) / 1024.0, attack.boundMB,
                double(peak) / 1024.0 > attack.boundMB ? ", OVER IT" : "",
                server.running() ? "running" : "NOT RUNNING", server.logLines());
    if (const auto [line, count] = server.mostFrequentLine(); count > 50) {
        std::printf("  most frequent log line, %d times:%s\n", count, line.c_str());
    }
    if (!result.empty()) {
        const std::size_t first = result.find(' ');
        const std::size_t second = result.find(' ', first + 1);
        std::printf("  attack: %s sent, %s reopened%s%s\n", result.substr(0, first).c_str(),
                    result.substr(first + 1, second - first - 1).c_str(),
                    second < result.size() - 1 ? "; answers: " : "",
                    second < result.size() - 1 ? result.substr(second + 1).c_str() : "");
    }
    std::fflush(stdout);
}

// This program again, in a network namespace of its own with its loopback up, when the system
// allows one; -1 when it does not.
int rerunInOwnNetwork(int argc, char *argv[]) {
    if (qEnvironmentVariableIsSet("CHRONEL_BENCH_OWN_NETWORK")) {
        return -1;
    }
    QStringList unshare{QStringLiteral("--net")};
    if (::getuid() != 0) {
        unshare << QStringLiteral("--map-root-user");
    }
    const QStringList upThenRun{QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("ip link set lo up && exec \"$0\" \"$@\"")};
    if (QProcess::execute(QStringLiteral("unshare"),
                          unshare + upThenRun + QStringList{QStringLiteral("true")}) != 0) {
        return -1;
    }
    QStringList arguments = unshare + upThenRun;
    arguments << QCoreApplication::applicationFilePath();
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CHRONEL_BENCH_OWN_NETWORK"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("unshare"), arguments);
    child.waitForFinished(-1);
    return child.exitCode();
}

} // namespace

int main(int argc, char *argv[]) {
    raiseFileLimit();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto value = [&](const QString &name, const QString &otherwise = {}) {
        const auto at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : otherwise;
    };
    if (arguments.contains(QStringLiteral("--attack"))) {
        return runAttack(value(QStringLiteral("--attack")).toStdString(),
                         value(QStringLiteral("--token")).toStdString());
    }
    if (const int status = rerunInOwnNetwork(argc, argv); status >= 0) {
        return status;
    }
    const QString program =
        QFileInfo(value(QStringLiteral("--program"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/../../main/chronel")))
            .absoluteFilePath();
    const int seconds = std::max(1, value(QStringLiteral("--seconds"), QStringLiteral("5")).toInt());
    const QString only = value(QStringLiteral("--only"));
    if (!QFileInfo::exists(program)) {
        std::printf("%s not built\n", qPrintable(program));
        return 1;
    }
    std::printf("Hostile clients against %s, %d s each, %s; load average %s\n", qPrintable(program), seconds,
                qEnvironmentVariableIsSet("CHRONEL_BENCH_OWN_NETWORK") ? "in a network namespace of its own"
                                                                       : "on the machine's loopback",
                loadAverage().c_str());
    for (const Attack &attack : attacks) {
        if (only.isEmpty() || only == QLatin1String(attack.name)) {
            runCase(program, attack, seconds);
        }
    }
    return 0;
}
