// Speed of the automations: the time from a moment of the show (a message shown, through the engine
// as the window gives it) to its OSC packet in a receiver's hands and to its HTTP request read whole
// by a loopback server, with 100 other rules aimed at targets that never answer, beside references
// measured in the same run: the same datagram written by a bare socket, and the same request sent
// by a bare QNetworkAccessManager. Run from a Release build: build-rel/bench/automation/bench_automation
// The machine's load average is printed: on a shared machine compare the columns of one run.
#include "bench/common/event_wait.h"
#include "bench/common/fresh_home.h"
#include "bench/common/percentile.h"
#include "bench/common/process_figures.h"
#include "models/clock.h"
#include "models/log_sink.h"
#include "providers/automation_runner.h"
#include "providers/container.h"
#include "providers/room_state_provider.h"
#include "services/automation/automation_sender.h"
#include "services/remote/osc_packet.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace chronel;
using namespace chronel::bench;

namespace {

constexpr int rounds = 200;
constexpr int deadRules = 100;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A plain UDP socket on the loopback, read with a deadline: the receiver is not the program's.
struct Receiver {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    quint16 port = 0;
    Receiver() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
        port = ntohs(address.sin_port);
        timeval timeout{.tv_sec = 2, .tv_usec = 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Receiver() { close(fd); }
    bool receive() {
        char buffer[2048];
        return recv(fd, buffer, sizeof buffer, 0) > 0;
    }
};

// Counts the requests read whole (head and Content-Length body); answers each 204.
class RequestCounter : public QObject {
public:
    RequestCounter() {
        _server.listen(QHostAddress::LocalHost, 0);
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
            }
        });
    }
    quint16 port() const { return _server.serverPort(); }
    int count = 0;

private:
    void _read(QTcpSocket *socket) {
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                return;
            }
            const QByteArray head = buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            const qsizetype length =
                at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length) {
                return;
            }
            buffer.remove(0, end + 4 + length);
            ++count;
            socket->write("HTTP/1.1 204 No Content\r\n\r\n");
        }
    }
    QTcpServer _server;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

void print(const char *name, const std::vector<double> &values, double referenceMedian) {
    const double median = percentile(values, 0.5);
    std::printf("%-44s %9.3f %9.3f %9.1fx\n", name, median, percentile(values, 0.99),
                referenceMedian > 0 ? median / referenceMedian : 0.0);
}

int runBenchmark() {
    useFreshHome(QStringLiteral("chronel-bench-automation"));
    setLogWriter([](std::string_view) {});

    models::SystemClock clock;
    providers::Container container(clock);
    providers::RoomStateNotifier &engine = container.roomStateProvider();
    services::AutomationSender &sender = container.automationRunnerProvider().sender();

    Receiver osc;
    RequestCounter http;
    QTcpServer blackHole; // accepts, never reads or answers
    blackHole.listen(QHostAddress::LocalHost, 0);
    Receiver nobody; // bound, never read
    models::Automations automations;
    automations.rules.push_back(
        {.when = models::AutomationTrigger::messageShown,
         .actions = {models::OscAction{.host = "127.0.0.1",
                                       .port = osc.port,
                                       .address = "/lights/cue",
                                       .args = {std::string("{title}"), std::string("{message}")}}}});
    automations.rules.push_back(
        {.when = models::AutomationTrigger::messageHidden,
         .actions = {
             models::HttpAction{.url = "http://127.0.0.1:" + std::to_string(http.port()) + "/cue/{title}",
                                .body = "{\"message\": \"{message}\"}"}}});
    for (int i = 0; i < deadRules; ++i) {
        models::AutomationAction dead =
            i % 2 == 0 ? models::AutomationAction(
                             models::OscAction{.host = "127.0.0.1", .port = nobody.port, .address = "/void"})
                       : models::AutomationAction(models::HttpAction{
                             .url = "http://127.0.0.1:" + std::to_string(blackHole.serverPort()) + "/void"});
        automations.rules.push_back({.when = models::AutomationTrigger::blackoutOn, .actions = {dead}});
    }
    engine.setAutomations(automations);
    (void)engine.addTimer(models::Chronel::create({.id = "a", .title = "Ouverture", .durationMs = 600'000}));
    engine.selectTimer("a");

    std::printf("bench_automation: %d rounds, %d rules at dead targets; load average %s\n", rounds, deadRules,
                loadAverage().c_str());

    std::vector<double> oscTimes;
    std::vector<double> httpTimes;
    for (int i = 0; i < rounds; ++i) {
        // The dead targets get their share first, as a show would give them.
        engine.setBlackout(i % 20 == 0);
        std::int64_t started = nowNs();
        engine.showMessage("cue " + std::to_string(i), models::MessageColor::green);
        if (!osc.receive()) {
            std::fprintf(stderr, "OSC packet %d lost\n", i);
            return 1;
        }
        oscTimes.push_back(double(nowNs() - started) / 1e6);
        const int before = http.count;
        started = nowNs();
        engine.hideMessage();
        if (!waitFor([&] { return http.count > before; }, 5000, 1)) {
            std::fprintf(stderr, "HTTP request %d lost\n", i);
            return 1;
        }
        httpTimes.push_back(double(nowNs() - started) / 1e6);
        // Apart like an operator's presses; and under the rules' rate.
        spin(60);
    }

    // References: the same datagram from a bare socket, the same request from a bare manager.
    const std::string datagram =
        services::encodeOscMessage("/lights/cue", {std::string("Ouverture"), std::string("cue 1")});
    const int bare = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(osc.port);
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<double> bareOsc;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    std::vector<double> bareHttp;
    for (int i = 0; i < rounds; ++i) {
        std::int64_t started = nowNs();
        sendto(bare, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr *>(&target),
               sizeof target);
        (void)osc.receive();
        bareOsc.push_back(double(nowNs() - started) / 1e6);
        const int before = http.count;
        started = nowNs();
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/cue/Ouverture").arg(http.port())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = manager.post(request, QByteArray("{\"message\": \"\"}"));
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        (void)waitFor([&] { return http.count > before; }, 5000, 1);
        bareHttp.push_back(double(nowNs() - started) / 1e6);
        spin(20);
    }
    close(bare);

    std::printf("\n%-44s %9s %9s %10s\n", "moment to arrival (ms)", "median", "p99", "/ ref");
    print("OSC rule (message shown), 100 dead rules", oscTimes, percentile(bareOsc, 0.5));
    print("  reference: bare UDP socket", bareOsc, percentile(bareOsc, 0.5));
    print("HTTP rule (message hidden), 100 dead rules", httpTimes, percentile(bareHttp, 0.5));
    print("  reference: bare QNetworkAccessManager", bareHttp, percentile(bareHttp, 0.5));
    std::printf("failures listed: %zu (the dead targets' time-outs and the caps)\n",
                sender.failures().size());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return runBenchmark();
}
