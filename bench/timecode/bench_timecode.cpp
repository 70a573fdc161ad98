// Speed of the timecode decoders (the LTC decoder per second of audio), and the whole ingest under a flood of
// Art-Net datagrams on loopback with the console printer on. Run from a Release build:
//   build-rel/bench/timecode/bench_timecode 2>console.log
// Figures go to stdout; the printer's console output to stderr.
#include "bench/common/process_figures.h"
#include "models/log_sink.h"
#include "models/timecode/art_net_decoder.h"
#include "models/timecode/ltc_decoder.h"
#include "models/timecode/pro_dj_link_decoder.h"
#include "models/timecode/rtp_midi_decoder.h"
#include "services/console/console_printer.h"
#include "services/timecode/timecode_ingestor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <ltc.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

using namespace chronel;
using namespace chronel::bench;
using namespace chronel::models;

namespace {

// The probe message, the result line and the log prefix that benchIngest counts spell out 6454
// themselves, so a change of this number has to be made there too.
constexpr quint16 artNetPort = 6454;
// Together with floodSeconds this gives 2000 * 10 = 20,000 datagrams, one every 0.5 ms, numbered 0
// to 19,999.
constexpr int floodRate = 2000; // datagrams per second
constexpr int floodSeconds = 10;

// CPU time of the calling thread alone, so a difference means something only when both readings
// come from the same thread. Time spent asleep or preempted does not count.
std::int64_t threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Times the handling of every event of the loop: wall time (which includes being preempted by
// other processes) and CPU time of this thread (the work the handler itself did).
class TimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    // Handlers nest: an event sent synchronously from inside a handler passes through here again,
    // so it is counted by itself and its time is also part of the outer one. The figures are
    // updated after the handler has returned, which keeps the bookkeeping out of the measured
    // span.
    bool notify(QObject *receiver, QEvent *event) override {
        QElapsedTimer wall;
        wall.start();
        const std::int64_t cpuStart = threadCpuNs();
        const bool result = QCoreApplication::notify(receiver, event);
        const std::int64_t cpu = threadCpuNs() - cpuStart;
        const std::int64_t elapsed = wall.nsecsElapsed();
        longestWallNs = std::max(longestWallNs, elapsed);
        longestCpuNs = std::max(longestCpuNs, cpu);
        cpuOver5ms += cpu > 5'000'000 ? 1 : 0;
        ++events;
        return result;
    }

    // benchIngest sets these back to zero just before the flood, so events handled during setup do
    // not show in the report.
    std::int64_t longestWallNs = 0;
    std::int64_t longestCpuNs = 0;
    std::uint64_t cpuOver5ms = 0;
    std::uint64_t events = 0;
};

// Art-Net OpTimeCode whose time bytes carry a sequence number, so order and loss show.
std::vector<std::uint8_t> artNetDatagram(std::uint32_t sequence) {
    std::vector<std::uint8_t> bytes{'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0, 14, 0, 0};
    // Low byte first, into the places of frames, seconds, minutes and hours. Sequence 300 becomes
    // 44 and 1, and the reader in benchIngest gets back 44 + 1 * 256 = 300. The values may leave
    // the range of a real time: 19,999 gives 31 frames and 78 seconds, so the order check needs a
    // decoder that passes them on unchanged.
    bytes.push_back(static_cast<std::uint8_t>(sequence));
    bytes.push_back(static_cast<std::uint8_t>(sequence >> 8));
    bytes.push_back(static_cast<std::uint8_t>(sequence >> 16));
    bytes.push_back(static_cast<std::uint8_t>(sequence >> 24));
    bytes.push_back(1);
    return bytes;
}

// Datagrams per second of one decoder over about a second, on this one core.
template <typename Decode>
double decodeRate(const std::vector<std::vector<std::uint8_t>> &datagrams, Decode decode) {
    // Collects something from each result and is read after the loop, so the optimiser cannot drop
    // the decoding as unused work.
    std::size_t sink = 0;
    std::size_t count = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        // The clock is read once per 100,000 calls, which keeps its cost out of the rate. The run
        // therefore overshoots the second by up to one round, and the rate is taken over the time
        // really elapsed.
        for (int round = 0; round < 100'000; ++round) {
            // Walks the prepared datagrams in order and wraps around, since a decoder that joins
            // pieces needs them in sequence.
            const auto &datagram = datagrams[count % datagrams.size()];
            const DecodedDatagram decoded = decode(Datagram(datagram.data(), datagram.size()));
            sink += decoded.signal ? decoded.signal->tc.size() : 1;
            ++count;
        }
    }
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (sink == 0) {
        std::puts("");
    }
    return static_cast<double>(count) / seconds;
}

// Builds the input of the three decoders before any timing starts, then times each one without and
// with log lines, so the difference between the two rates is the cost of the text.
void benchDecoders() {
    std::vector<std::vector<std::uint8_t>> artNet;
    std::vector<std::vector<std::uint8_t>> proDjLink;
    std::vector<std::vector<std::uint8_t>> rtpMidi;
    // 64 is a multiple of 8, the length of a quarter-frame cycle, so piece 7 of the last datagram
    // is followed by piece 0 of the first when decodeRate wraps around.
    for (std::uint32_t i = 0; i < 64; ++i) {
        artNet.push_back(artNetDatagram(i));
        // A player's absolute position packet: magic, type 0x0b, name, player 1 at 0x21, the length
        // of the rest at 0x22, the playhead in milliseconds at 0x28.
        std::vector<std::uint8_t> link{'Q', 's', 'p', 't', '1', 'W', 'm', 'J', 'O', 'L', 0x0b};
        link.resize(0x3c, 0);
        link[0x21] = 1;
        // The length takes two bytes, high byte first, and this is the low one: 60 bytes in all
        // less the 36 up to the end of the length field leaves 24.
        link[0x23] = 0x3c - 0x24;
        // This is the third of the four playhead bytes, high byte first, so i moves the position
        // in steps of 256 ms: 1 gives 256 ms and 63 gives 16,128 ms.
        link[0x2a] = static_cast<std::uint8_t>(i);
        proDjLink.push_back(link);
        // One quarter frame a datagram, the pieces in sequence: a time every four.
        rtpMidi.push_back({0x80, 0x61, 0x12, 0x34, 0, 0, 0, 1, 0, 0, 0, 1, 0x02, 0xF1,
                           static_cast<std::uint8_t>((i % 8) << 4 | (i % 8 == 7 ? 2 : 1))});
    }
    const std::string sender = "192.168.1.20";
    std::printf("Decode rate, one core (datagrams/s)\n");
    for (const DecoderLog log : {DecoderLog::none, DecoderLog::lines}) {
        const char *label = log == DecoderLog::none ? "without log lines" : "with log lines   ";
        std::printf("  Art-Net OpTimeCode  %s %12.0f\n", label,
                    decodeRate(artNet, [&](Datagram d) { return decodeArtNetPacket(d, sender, 1, log); }));
        std::printf("  Pro DJ Link         %s %12.0f\n", label, decodeRate(proDjLink, [&](Datagram d) {
                        return decodeProDjLinkPacket(d, sender, 1, ProDjLinkChoice{}, log);
                    }));
        std::printf("  RTP-MIDI MTC        %s %12.0f\n", label,
                    decodeRate(rtpMidi, [&, assembler = MtcAssembler()](Datagram d) mutable {
                        // The assembler lives in the closure and keeps its pieces from one call to
                        // the next, which is why the lambda is mutable. Each log mode starts with
                        // a fresh one.
                        return decodeRtpMidiPacket(assembler, d, rtpMidiPort, sender, 1, log);
                    }));
    }
    std::fflush(stdout);
}

// The cost of reading linear timecode: CPU time of this thread per second of 48 kHz audio at 25 fps,
// given in blocks of 10 ms as an audio input does.
void benchLtc() {
    constexpr int sampleRate = 48000;
    constexpr int seconds = 20;
    LTCEncoder *encoder = ltc_encoder_create(sampleRate, 25, LTC_TV_625_50, 0);
    SMPTETimecode start{};
    start.hours = 10;
    ltc_encoder_set_timecode(encoder, &start);
    std::vector<float> audio;
    // 20 s at 25 fps make 500 frames of 48,000 / 25 = 1920 samples each. The whole signal is made
    // before the clock starts, so encoding is not charged to the decoder.
    for (int frame = 0; frame < seconds * 25; ++frame) {
        ltc_encoder_encode_frame(encoder);
        ltc_encoder_inc_timecode(encoder);
        ltcsnd_sample_t *buffer = nullptr;
        // The last argument empties the encoder's buffer for the next frame. Without it the
        // samples already copied would come back with the following frame.
        const int size = ltc_encoder_get_bufferptr(encoder, &buffer, 1);
        for (int i = 0; i < size; ++i) {
            // The encoder gives unsigned 8-bit samples centred on 128: 128 becomes 0.0, 255
            // becomes 1.0 and 1 becomes -1.0.
            audio.push_back((static_cast<float>(buffer[i]) - 128.0f) / 127.0f);
        }
    }
    ltc_encoder_free(encoder);

    LtcDecoder decoder(sampleRate);
    std::size_t frames = 0;
    const std::int64_t cpuStart = threadCpuNs();
    // A block is 48,000 / 100 = 480 samples, so a timecode frame is spread over four blocks and
    // the decoder has to carry its state between calls. The last block may be shorter.
    for (std::size_t at = 0; at < audio.size(); at += sampleRate / 100) {
        const std::size_t count = std::min<std::size_t>(sampleRate / 100, audio.size() - at);
        frames += decoder.write(std::span<const float>(audio).subspan(at, count)).size();
    }
    const double cpuMs = static_cast<double>(threadCpuNs() - cpuStart) / 1e6;
    const double audioSeconds = static_cast<double>(audio.size()) / sampleRate;
    // Milliseconds of CPU per second of audio divided by 10 is the percentage of a core: 5 ms in
    // 1000 ms is 0.5 %.
    std::printf("LTC decoder, 48 kHz, 25 fps: %.3f ms of CPU per second of audio (%.2f %% of a core), "
                "%zu frames of %d read\n",
                cpuMs / audioSeconds, cpuMs / audioSeconds / 10.0, frames, seconds * 25);
    std::fflush(stdout);
}

// The sender, in a process of its own so that it does not load the loop being measured.
int sendFlood(int count, int rate) {
    QUdpSocket socket;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        // Each deadline is counted from the start and not from the previous send, so delays do not
        // add up: at 2000 per second, datagram 3 is due at 1.5 ms. After a late wake-up the
        // overdue ones go out at once. The product needs 64 bits, as 3 * 1,000,000,000 already
        // exceeds an int.
        std::this_thread::sleep_until(start +
                                      std::chrono::nanoseconds(std::int64_t{i} * 1'000'000'000 / rate));
        const std::vector<std::uint8_t> datagram = artNetDatagram(static_cast<std::uint32_t>(i));
        if (socket.writeDatagram(reinterpret_cast<const char *>(datagram.data()), qint64(datagram.size()),
                                 QHostAddress::LocalHost, artNetPort) == qint64(datagram.size())) {
            ++sent;
        }
    }
    std::printf("%d\n", sent);
    return sent == count ? 0 : 1;
}

// Returns 0 when the flood came through complete and in order, and also when the port is taken and
// nothing was measured.
int benchIngest(TimedApplication &app) {
    {
        // The inner block closes this socket again before the ingestor needs the port.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, artNetPort, QAbstractSocket::DontShareAddress)) {
            std::printf("Ingest: UDP port 6454 is taken on this machine, not measured\n");
            return 0;
        }
    }
    const int count = floodRate * floodSeconds;

    services::ConsolePrinter printer;
    std::uint64_t received = 0;
    std::uint64_t decoded = 0;
    // The counts rest on the exact beginning of the log lines, so a change of their wording leaves
    // them at zero, and a wrong decoded count fails the run. Each line still goes to the printer,
    // whose work is part of the measured load. The lambda refers to locals, so the previous writer
    // must be put back before this function returns.
    const LogWriter previous = setLogWriter([&](std::string_view line) {
        if (line.starts_with("Paquet UDP reçu sur port 6454")) {
            ++received;
        } else if (line.starts_with("Art-Net TC: ")) {
            ++decoded;
        }
        printer.print(line);
    });

    SystemClock clock;
    services::TimeCodeIngestor ingestor(clock);
    std::uint64_t published = 0;
    // Below the first sequence number, 0, so that the first signal passes the order check.
    std::int64_t lastSequence = -1;
    bool inOrder = true;
    QObject::connect(
        &ingestor, &services::TimeCodeIngestor::timeCodeStream, &app, [&](const TimeCodeSignal &signal) {
            unsigned hours = 0, minutes = 0, seconds = 0, frames = 0;
            std::sscanf(signal.tc.c_str(), "%u:%u:%u:%u", &hours, &minutes, &seconds, &frames);
            // The reverse of artNetDatagram: 00:00:78:31 gives 31 + 78 * 256 = 19,999.
            const std::int64_t sequence = std::int64_t(frames | seconds << 8 | minutes << 16 | hours << 24);
            // A repeated or late number turns this false for the rest of the run. A gap does not;
            // loss shows in the published count.
            inOrder = inOrder && sequence > lastSequence;
            lastSequence = sequence;
            ++published;
        });
    ingestor.configureProtocols(true, QStringLiteral("127.0.0.1"), false, false);
    ingestor.startListening();

    // A 1 ms probe timer: the longest gap between two of its ticks is the longest the loop was busy.
    QElapsedTimer sinceTick;
    std::int64_t longestGapNs = 0;
    std::uint64_t ticks = 0;
    std::uint64_t gapsOver5ms = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A handler that holds the loop for 7 ms delays the next tick, so the gap seen here is at
        // least about that long.
        const std::int64_t gap = sinceTick.nsecsElapsed();
        sinceTick.restart();
        longestGapNs = std::max(longestGapNs, gap);
        gapsOver5ms += gap > 5'000'000 ? 1 : 0;
        ++ticks;
    });

    // Read once the printer and the ingestor are set up, so the growth reported later is that of
    // the flood.
    const long rssBeforeKb = statusKiB("VmRSS:");
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    QProcess sender;
    // Connected before the process starts, so that its end cannot be missed; this is what ends
    // app.exec().
    QObject::connect(&sender, &QProcess::finished, &app, [&] {
        // Whatever is still in flight gets half a second.
        QTimer::singleShot(500, &app, [&] { app.quit(); });
    });
    app.longestWallNs = app.longestCpuNs = 0;
    app.cpuOver5ms = app.events = 0;
    wall.start();
    sinceTick.start();
    probe.start();
    // Starts this same program again; main recognises the four arguments and runs sendFlood.
    sender.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--send"), QString::number(count), QString::number(floodRate)});
    app.exec();
    probe.stop();
    // Covers the start of the child, the ten seconds of sending and the final half second, so the
    // CPU percentage is an average that includes some idle time.
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = processCpuSeconds() - cpuBefore;
    // Output that is not a number gives 0, which then fails the comparison with count.
    const long sent = QString::fromLatin1(sender.readAllStandardOutput()).trimmed().toLong();

    std::printf("\nIngest: %d Art-Net datagrams/s for %d s to 127.0.0.1:6454, console printer on\n",
                floodRate, floodSeconds);
    std::printf("  sent %ld, received %llu, decoded %llu, published %llu, in order: %s\n", sent,
                static_cast<unsigned long long>(received), static_cast<unsigned long long>(decoded),
                static_cast<unsigned long long>(published), inOrder ? "yes" : "no");
    std::printf(
        "  event loop: %llu events; longest handler %.3f ms CPU (%.3f ms wall), handlers over 5 ms CPU: "
        "%llu\n",
        static_cast<unsigned long long>(app.events), double(app.longestCpuNs) / 1e6,
        double(app.longestWallNs) / 1e6, static_cast<unsigned long long>(app.cpuOver5ms));
    std::printf(
        "  1 ms probe timer: longest gap %.2f ms, gaps over 5 ms: %llu of %llu ticks (load average %s)\n",
        double(longestGapNs) / 1e6, static_cast<unsigned long long>(gapsOver5ms),
        static_cast<unsigned long long>(ticks), loadAverage().c_str());
    std::printf("  process CPU %.2f s over %.2f s (%.0f %% of one core)\n", cpu, seconds,
                100.0 * cpu / seconds);
    std::printf("  printer: peak queue %zu bytes (bound %zu), dropped %llu lines, still queued %zu lines\n",
                printer.peakQueuedBytes(), services::ConsoleLimits{}.maxQueuedBytes,
                static_cast<unsigned long long>(printer.droppedLines()), printer.queuedLines());
    std::printf("  memory: RSS %ld kB before, %ld kB after, peak %ld kB\n", rssBeforeKb, statusKiB("VmRSS:"),
                statusKiB("VmHWM:"));
    std::fflush(stdout);

    // The ingestor is stopped while the counting writer is still in place, and the writer is
    // removed before the printer and counters it refers to are destroyed.
    ingestor.dispose();
    setLogWriter(previous);
    // The received count is only printed; the verdict rests on what was sent, decoded and
    // published.
    return sent == count && published == std::uint64_t(count) && decoded == std::uint64_t(count) && inOrder
               ? 0
               : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    // Checked before an application object exists, because the sender needs no event loop.
    if (argc == 4 && std::string_view(argv[1]) == "--send") {
        return sendFlood(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    TimedApplication app(argc, argv);
    benchDecoders();
    benchLtc();
    // The exit code comes from the ingest alone; the two benchmarks before it only print.
    return benchIngest(app);
}
