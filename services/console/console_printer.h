#pragma once

#include "models/log_sink.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace chronel::services {

// Where the printer's text goes.
class ConsoleOutput {
public:
    virtual ~ConsoleOutput() = default;
    // Writes as much of text as it can without waiting; returns how many bytes it took.
    virtual std::size_t writeSome(std::string_view text) = 0;
    // Writes all of text, waiting if need be. Only used when the printer goes.
    virtual void writeAll(std::string_view text) = 0;
};

// One of the process's standard streams.
class DescriptorOutput : public ConsoleOutput {
public:
    explicit DescriptorOutput(int descriptor) : _descriptor(descriptor) {}
    std::size_t writeSome(std::string_view text) override;
    void writeAll(std::string_view text) override;

private:
    int _descriptor;
};

// The process's standard error: the window's log.
class StandardErrorOutput final : public DescriptorOutput {
public:
    StandardErrorOutput() : DescriptorOutput(2) {}
};

// The process's standard output: the log of a program without a window, for its service manager.
class StandardOutput final : public DescriptorOutput {
public:
    StandardOutput() : DescriptorOutput(1) {}
};

// How much the console printer holds and how fast it writes. The defaults take about 10,000 lines a
// second and hold at most 1 MiB.
struct ConsoleLimits {
    std::size_t maxQueuedLines = 4000;
    std::size_t maxQueuedBytes = 1024 * 1024;
    std::size_t linesPerTick = 200;
    std::size_t bytesPerTick = 64 * 1024;
    int tickMs = 20;
};

// A log writer that keeps console output from stalling the event loop: lines are queued and written
// from a timer, a bounded batch per tick, and only as much as the console takes without blocking.
// The queue (with the batch being written) is bounded in lines and bytes; when it is full, new lines are
// dropped and a line saying how many takes their place as soon as there is room again, so what is printed
// stays in order. Lives on the main thread.
class ConsolePrinter : public QObject {
    Q_OBJECT
public:
    // A null output means standard error.
    explicit ConsolePrinter(std::unique_ptr<ConsoleOutput> output = nullptr, ConsoleLimits limits = {},
                            QObject *parent = nullptr);
    // Gives the log back to the writer it replaced and writes out everything still queued.
    ~ConsolePrinter() override;
    ConsolePrinter(const ConsolePrinter &) = delete;
    ConsolePrinter &operator=(const ConsolePrinter &) = delete;

    // Makes this printer the program's log writer (models/log_sink.h) for as long as it lives.
    void install();

    // Queues one line; never writes at once.
    void print(std::string_view line);
    // One tick of the timer: writes the next batch, or what is left of it.
    void writeNextBatch();

    [[nodiscard]] std::size_t queuedLines() const { return _queue.size(); }
    // Queued lines plus the batch being written, line breaks included.
    [[nodiscard]] std::size_t queuedBytes() const { return _queuedBytes + _batch.size(); }
    [[nodiscard]] std::size_t peakQueuedBytes() const { return _peakQueuedBytes; }
    [[nodiscard]] std::uint64_t droppedLines() const { return _droppedTotal; }

private:
    [[nodiscard]] bool _hasRoomFor(std::size_t lines, std::size_t bytes) const;
    void _enqueue(std::string line);
    void _enqueueDropNotice();
    [[nodiscard]] std::string _dropNotice() const;
    void _fillBatch();

    std::unique_ptr<ConsoleOutput> _output;
    ConsoleLimits _limits;
    std::deque<std::string> _queue;
    std::size_t _queuedBytes = 0;
    std::string _batch; // taken from the queue, not yet accepted by the output
    std::size_t _peakQueuedBytes = 0;
    std::uint64_t _droppedSinceNotice = 0;
    std::uint64_t _droppedTotal = 0;
    QTimer _timer;
    bool _installed = false;
    LogWriter _previous;
};

} // namespace chronel::services
