// Clients that ask for large hosted files and never read the answers, against the server in this
// process: its memory (resident, and the bytes it holds unsent) and whether a display and the
// status document from another address still get in, and how soon.
//   1. 150 requests for a 20 MB file from one address.
//   2. 1,250 requests for a 3 MB file from five addresses (more than the connection table holds).
// Prints figures; judges nothing.
#include "bench/common/event_wait.h"
#include "bench/common/process_figures.h"
#include "models/clock.h"
#include "services/server/chronel_server.h"
#include "tests/server/server_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

using namespace chronel;

namespace {

constexpr int benchPort = 24950;

bool sendAll(int descriptor, const std::string &bytes) {
    return bench::waitFor(
        [&] { return ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); },
        2000, 1);
}

// One request from another address, answered (true) or refused; the time it took in ms.
struct Probe {
    bool admitted = false;
    double ms = 0;
};

Probe probe(quint16 port, const std::string &request, const std::string &expected) {
    const std::int64_t start = bench::monotonicNs();
    const int descriptor = testing::connectFrom("127.0.0.3", port, 0);
    Probe result;
    if (descriptor < 0 || !sendAll(descriptor, request)) {
        ::close(descriptor);
        return result;
    }
    std::string input;
    bool ended = false;
    bench::waitFor(
        [&] {
            char buffer[4096];
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                input.append(buffer, static_cast<size_t>(got));
            }
            ended = got == 0 || (got < 0 && errno != EAGAIN);
            return ended || input.find("\r\n\r\n") != std::string::npos;
        },
        5000, 1);
    result.admitted = input.starts_with(expected);
    result.ms = static_cast<double>(bench::monotonicNs() - start) / 1e6;
    ::close(descriptor);
    return result;
}

const std::string displayRequest =
    "GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
const std::string statusRequest = "GET /api/status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

void hostFile(const QString &name, qint64 size) {
    const QString directory =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/hosted_images");
    QDir().mkpath(directory);
    QFile file(directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return;
    }
    // Real bytes, as a picture is; written a mebibyte at a time.
    const QByteArray block(1024 * 1024, 'i');
    for (qint64 written = 0; written < size; written += block.size()) {
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
}

// Attacks from the addresses given, `perAddress` unread requests each; then probes for `seconds`,
// four a second, a display and a status request each time.
void attack(services::ChronelServer &server, const char *title, const std::vector<std::string> &addresses,
            int perAddress, const std::string &target, int seconds) {
    const long residentBefore = bench::residentKiB();
    std::vector<int> clients;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < perAddress; ++i) {
        for (const std::string &address : addresses) {
            const int client =
                testing::connectFrom(address.c_str(), static_cast<quint16>(server.port()), 4096);
            if (client >= 0) {
                clients.push_back(client);
                (void)sendAll(client, request);
            }
        }
        bench::spin(1);
    }
    bench::spin(500);
    int displaysIn = 0;
    int statusIn = 0;
    int probes = 0;
    double slowestDisplay = 0;
    double slowestStatus = 0;
    qint64 mostUnsent = 0;
    long mostResident = 0;
    for (int round = 0; round < seconds * 4; ++round) {
        const Probe display = probe(static_cast<quint16>(server.port()), displayRequest, "HTTP/1.1 101");
        const Probe status = probe(static_cast<quint16>(server.port()), statusRequest, "HTTP/1.1 200");
        ++probes;
        displaysIn += display.admitted ? 1 : 0;
        statusIn += status.admitted ? 1 : 0;
        slowestDisplay = std::max(slowestDisplay, display.ms);
        slowestStatus = std::max(slowestStatus, status.ms);
        mostUnsent = std::max(mostUnsent, server.unsentHttpBytes());
        mostResident = std::max(mostResident, bench::residentKiB());
        bench::spin(250);
    }
    std::printf("%s: %zu clients, %zu HTTP connections held\n", title, clients.size(),
                server.httpConnectionCount());
    std::printf("  resident: %ld MiB before, %ld MiB at most during (peak of the process %ld MiB)\n",
                residentBefore / 1024, mostResident / 1024, bench::statusKiB("VmHWM:") / 1024);
    std::printf("  unsent HTTP bytes held: at most %.1f MiB\n", static_cast<double>(mostUnsent) / (1 << 20));
    std::printf("  displays admitted: %d of %d (slowest %.1f ms); /api/status: %d of %d (slowest %.1f ms)\n",
                displaysIn, probes, slowestDisplay, statusIn, probes, slowestStatus);
    std::fflush(stdout);
    for (const int client : clients) {
        ::close(client);
    }
    bench::waitFor([&] { return server.httpConnectionCount() == 0; }, 30'000);
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Chronel"));
    QCoreApplication::setApplicationName(QStringLiteral("Chronel"));
    hostFile(QStringLiteral("fond20.png"), 20'000'000);
    hostFile(QStringLiteral("fond3.png"), 3'000'000);

    models::SystemClock clock;
    services::ChronelServer server(benchPort, clock);
    if (!server.start().ok()) {
        std::fprintf(stderr, "server did not start\n");
        return 1;
    }
    std::printf("load average: %s\n", bench::loadAverage().c_str());
    attack(server, "150 unread answers of a 20 MB file, one address", {"127.0.0.2"}, 150,
           "/hosted_images/fond20.png", 5);
    attack(server, "1,250 unread answers of a 3 MB file, five addresses",
           {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"}, 250,
           "/hosted_images/fond3.png", 10);
    return 0;
}
