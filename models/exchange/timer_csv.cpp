#include "models/exchange/timer_csv.h"

#include "models/unique_ids.h"
#include "models/exchange/csv.h"
#include "models/exchange/utf8.h"
#include "models/log_sink.h"
#include "models/rounding.h"

#include <limits>
#include <optional>
#include <stdexcept>

namespace chronel::models {

namespace {

constexpr std::int64_t msPerMinute = 60'000;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

struct WholeNumber {
    bool negative = false;
    std::uint64_t magnitude = 0; // saturates past what 64-bit milliseconds can hold
};

std::optional<WholeNumber> readWholeNumber(std::string_view field) {
    std::size_t at = 0;
    std::size_t end = field.size();
    while (at < end && isSpace(field[at])) {
        ++at;
    }
    while (end > at && isSpace(field[end - 1])) {
        --end;
    }
    WholeNumber number;
    if (at < end && (field[at] == '+' || field[at] == '-')) {
        number.negative = field[at] == '-';
        ++at;
    }
    if (at == end) {
        return std::nullopt;
    }
    constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max() / 10;
    for (; at < end; ++at) {
        if (field[at] < '0' || field[at] > '9') {
            return std::nullopt;
        }
        if (number.magnitude < saturated) {
            number.magnitude = number.magnitude * 10 + static_cast<std::uint64_t>(field[at] - '0');
        }
    }
    return number;
}

std::string minuteFieldName(int position) {
    return position == 2 ? "durée" : position == 3 ? "avertissement jaune" : "avertissement rouge";
}

std::int64_t minutesField(const std::vector<std::string> &fields, int position) {
    try {
        return csvMinutesToMs(fields[static_cast<std::size_t>(position)]);
    } catch (const std::out_of_range &) {
        throw std::out_of_range(minuteFieldName(position) + " hors limites");
    }
}

} // namespace

std::int64_t roundedMinutes(std::int64_t milliseconds) {
    return divideRounded(milliseconds, msPerMinute);
}

std::int64_t csvMinutesToMs(std::string_view field) {
    const std::optional<WholeNumber> number = readWholeNumber(field);
    if (!number) {
        return 0;
    }
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / msPerMinute);
    if (number->magnitude > limit) {
        throw std::out_of_range("minutes hors limites");
    }
    const auto ms = static_cast<std::int64_t>(number->magnitude) * msPerMinute;
    return number->negative ? -ms : ms;
}

std::string timersToCsv(const std::vector<Chronel> &timers) {
    std::string text(timerCsvHeader);
    text += '\n';
    for (const Chronel &timer : timers) {
        text += quoteCsvField(timer.title);
        text += ',';
        text += quoteCsvField(timer.speaker);
        for (const std::int64_t ms : {timer.durationMs, timer.warnYellowMs, timer.warnRedMs}) {
            text += ',';
            text += quoteCsvField(std::to_string(roundedMinutes(ms)));
        }
        text += ',';
        text += quoteCsvField(timer.notes);
        text += '\n';
    }
    return text;
}

std::vector<Chronel> timersFromCsv(std::string_view text, std::int64_t nowMs) {
    requireUtf8(text);
    std::vector<Chronel> timers;
    const std::size_t headerEnd = text.find('\n');
    if (headerEnd == std::string_view::npos) {
        return timers;
    }
    const std::string idPrefix = std::to_string(nowMs) + "_";
    CsvRecordReader reader(text.substr(headerEnd + 1), 1);
    while (const std::optional<CsvRecord> record = reader.next()) {
        try {
            std::vector<std::string> fields = parseCsvLine(record->text);
            if (fields.size() < 6) {
                continue;
            }
            timers.push_back(Chronel::create({.id = idPrefix + std::to_string(record->lineIndex),
                                              .title = std::move(fields[0]),
                                              .speaker = std::move(fields[1]),
                                              .durationMs = minutesField(fields, 2),
                                              .warnYellowMs = minutesField(fields, 3),
                                              .warnRedMs = minutesField(fields, 4),
                                              .notes = std::move(fields[5])}));
        } catch (const std::exception &error) {
            logLine("Erreur lors du parsing de la ligne " + std::to_string(record->lineIndex) + ": " +
                    error.what());
        }
    }
    makeIdsUnique(timers);
    return timers;
}

} // namespace chronel::models
