/*
 * Buffers log lines and writes them in batches from a timer, so that logging does not wait for the
 * console. print() either queues a line or counts it as dropped, and queuing starts the timer.
 * Each tick fills _batch from _queue if it is empty, offers it to the output and keeps what was
 * not accepted for the next tick. When both are empty the timer stops until the next line.
 */
#include "services/console/console_printer.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace chronel::services {

namespace {

// Writes no larger than this never block a pipe that polled as writable.
constexpr std::size_t atomicChunk = PIPE_BUF;

// False on a timeout, a poll error, or when the descriptor reports some event other than being
// ready for output. A timeout of 0 just asks and returns at once.
bool writable(int fd, int timeoutMs) {
    pollfd descriptor{.fd = fd, .events = POLLOUT, .revents = 0};
    return ::poll(&descriptor, 1, timeoutMs) == 1 && (descriptor.revents & POLLOUT) != 0;
}

// Counts the line break added later in the batch, so the byte total agrees with what is really
// written.
std::size_t lineBytes(std::string_view line) {
    return line.size() + 1;
}

} // namespace

std::size_t DescriptorOutput::writeSome(std::string_view text) {
    std::size_t written = 0;
    while (written < text.size() && writable(_descriptor, 0)) {
        const std::size_t chunk = std::min(text.size() - written, atomicChunk);
        const ssize_t result = ::write(_descriptor, text.data() + written, chunk);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
        } else if (result < 0 && errno != EINTR && errno != EAGAIN) {
            // Claiming the whole text lets the caller empty its batch; returning 0 would keep the
            // same bytes pending and the timer running for good.
            return text.size(); // a console that is gone: nothing will ever be written
        }
    }
    return written;
}

void DescriptorOutput::writeAll(std::string_view text) {
    std::size_t written = 0;
    int stalls = 0;
    // Counts successive EAGAIN results, each followed by a poll of up to 100 ms, so it gives up
    // after about 5 s without progress. Any written byte resets the count.
    while (written < text.size() && stalls < 50) {
        const ssize_t result = ::write(_descriptor, text.data() + written, text.size() - written);
        if (result > 0) {
            written += static_cast<std::size_t>(result);
            stalls = 0;
        } else if (result < 0 && errno == EINTR) {
            continue;
        } else if (result < 0 && errno == EAGAIN) {
            ++stalls;
            (void)writable(_descriptor, 100);
        } else {
            return;
        }
    }
}

ConsolePrinter::ConsolePrinter(std::unique_ptr<ConsoleOutput> output, ConsoleLimits limits, QObject *parent)
    : QObject(parent), _output(output ? std::move(output) : std::make_unique<StandardErrorOutput>()),
      _limits(limits) {
    // With 0 lines per tick _fillBatch() would take nothing and the queue could not drain.
    _limits.linesPerTick = std::max<std::size_t>(_limits.linesPerTick, 1);
    _timer.setInterval(_limits.tickMs);
    connect(&_timer, &QTimer::timeout, this, &ConsolePrinter::writeNextBatch);
}

ConsolePrinter::~ConsolePrinter() {
    // The earlier writer is put back first, so that new log lines no longer reach an object being
    // destroyed.
    if (_installed) {
        setLogWriter(std::move(_previous));
    }
    // The batch holds the oldest text, possibly the rest of a half-written line, so it goes ahead
    // of the queue; the notice of the latest drops comes last.
    std::string rest = std::move(_batch);
    for (const std::string &line : _queue) {
        rest.append(line).push_back('\n');
    }
    if (_droppedSinceNotice > 0) {
        rest.append(_dropNotice()).push_back('\n');
    }
    if (!rest.empty()) {
        _output->writeAll(rest);
    }
}

void ConsolePrinter::install() {
    // A second installation would save this printer's own writer as _previous and lose the one to
    // restore.
    if (_installed) {
        return;
    }
    _previous = setLogWriter([this](std::string_view line) { print(line); });
    _installed = true;
}

bool ConsolePrinter::_hasRoomFor(std::size_t lines, std::size_t bytes) const {
    // Bytes include the batch being written, while lines are counted in the queue alone.
    return _queue.size() + lines <= _limits.maxQueuedLines && queuedBytes() + bytes <= _limits.maxQueuedBytes;
}

void ConsolePrinter::print(std::string_view line) {
    if (_droppedSinceNotice > 0) {
        _enqueueDropNotice();
    }
    // A count still above zero means the notice did not fit, so this line is dropped too, even if
    // it is shorter, to keep the order. Example with a limit of 4000 lines: at 3999 queued, the
    // notice takes the last place and the new line starts a new count at 1.
    if (_droppedSinceNotice > 0 || !_hasRoomFor(1, lineBytes(line))) {
        ++_droppedSinceNotice;
        ++_droppedTotal;
        return;
    }
    _enqueue(std::string(line));
}

void ConsolePrinter::_enqueue(std::string line) {
    _queuedBytes += lineBytes(line);
    _queue.push_back(std::move(line));
    _peakQueuedBytes = std::max(_peakQueuedBytes, queuedBytes());
    if (!_timer.isActive()) {
        _timer.start();
    }
}

void ConsolePrinter::_enqueueDropNotice() {
    if (_droppedSinceNotice == 0) {
        return;
    }
    std::string notice = _dropNotice();
    if (_hasRoomFor(1, lineBytes(notice))) {
        // The text already holds the old count, so it can be reset here.
        _droppedSinceNotice = 0;
        _enqueue(std::move(notice));
    }
}

std::string ConsolePrinter::_dropNotice() const {
    return "⚠️ Console saturée: " + std::to_string(_droppedSinceNotice) +
           " ligne(s) de log non affichée(s)";
}

void ConsolePrinter::_fillBatch() {
    std::size_t lines = 0;
    // The first line is taken whatever its size, otherwise one longer than bytesPerTick would
    // block the queue. With 65536 bytes per tick, two lines of 40000 bytes go out in separate
    // batches, as together they need 80002.
    while (!_queue.empty() && lines < _limits.linesPerTick &&
           (lines == 0 || _batch.size() + lineBytes(_queue.front()) <= _limits.bytesPerTick)) {
        std::string &line = _queue.front();
        // The bytes move from _queuedBytes to _batch.size(), so queuedBytes() stays the same until
        // the output accepts them.
        _queuedBytes -= lineBytes(line);
        _batch.append(line).push_back('\n');
        _queue.pop_front();
        ++lines;
    }
}

void ConsolePrinter::writeNextBatch() {
    if (_batch.empty()) {
        _fillBatch();
    }
    if (!_batch.empty()) {
        _batch.erase(0, _output->writeSome(_batch));
    }
    // Tried after the write, which may have made room, so the notice appears even if no further
    // line is printed.
    _enqueueDropNotice();
    if (_batch.empty() && _queue.empty()) {
        _timer.stop();
    }
}

} // namespace chronel::services
