// Reads arbitrary bytes as a timer CSV file; whatever it yields must survive export and import
// unchanged, in both dialects.
#include "models/exchange/csv.h"
#include "models/exchange/timer_csv.h"
#include "models/exchange/utf8.h"
#include "models/log_sink.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A fixed time in place of the clock, so one input gives the same result on every run and both
// imports work from the same moment.
constexpr std::int64_t nowMs = 1'718'000'000'000;

// Compares three texts and three durations; a difference in some other field of a timer does not
// count as a loss.
bool sameContent(const chronel::models::Chronel &a, const chronel::models::Chronel &b) {
    return a.title == b.title && a.speaker == b.speaker && a.notes == b.notes &&
           a.durationMs == b.durationMs && a.warnYellowMs == b.warnYellowMs && a.warnRedMs == b.warnRedMs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace chronel::models;
    // A static initialised through the comma operator, so the silent writer is installed once, on
    // the first input, and not for each one.
    static const bool quiet = (chronel::setLogWriter([](std::string_view) {}), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    // The record reader works on bytes, whatever their encoding and separator.
    const char separator = detectCsvSeparator(text);
    CsvRecordReader reader(text, 0, separator);
    std::size_t previousLine = 0;
    bool first = true;
    while (const auto record = reader.next()) {
        // A record must be a non-empty view inside the input, on a later line than the one before;
        // the first has nothing to be compared with.
        if (record->text.empty() || (!first && record->lineIndex <= previousLine) ||
            record->text.data() < text.data() ||
            record->text.data() + record->text.size() > text.data() + size) {
            __builtin_trap();
        }
        first = false;
        previousLine = record->lineIndex;
        (void)parseCsvLine(record->text, separator);
    }

    try {
        const std::vector<Chronel> timers = timersFromCsv(text, nowMs);
        for (const CsvDialect dialect : {CsvDialect::comma, CsvDialect::semicolon}) {
            const std::vector<Chronel> again = timersFromCsv(timersToCsv(timers, dialect), nowMs);
            if (again.size() != timers.size()) {
                __builtin_trap();
            }
            for (std::size_t i = 0; i < timers.size(); ++i) {
                if (!sameContent(timers[i], again[i])) {
                    __builtin_trap();
                }
            }
        }
    } catch (const TextEncodingError &) {
        // Refusal is allowed only for input that is not valid UTF-8. The try also covers the
        // second import, so an export that cannot be read back traps here.
        if (!findInvalidUtf8(text)) {
            __builtin_trap();
        }
    }
    return 0;
}
