/*
 * Converts a list of timers to CSV and back, in a comma or a semicolon dialect. Durations are
 * decimal minutes in the file and milliseconds in memory, and the conversion uses integers alone
 * so that no binary fraction creeps in. On reading, the whole text is checked first, the header
 * line gives the separator and tells whether the kind columns count, then each record becomes a
 * timer or a refusal. Helpers refuse a field by throwing, and the reading loop turns that into a
 * logged, counted line and goes on with the next record.
 */
#include "models/exchange/timer_csv.h"

#include "models/unique_ids.h"
#include "models/exchange/csv.h"
#include "models/exchange/import_limits.h"
#include "models/exchange/utf8.h"
#include "models/log_sink.h"
#include "models/rounding.h"
#include "models/time_of_day.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace chronel::models {

namespace {

constexpr std::int64_t msPerMinute = 60'000;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The sign is held apart from the digits because "-0.5" has a magnitude of 0, which could not
// carry it.
struct MinuteNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;     // whole minutes; saturates past what 64-bit milliseconds can hold
    std::uint64_t fraction = 0;      // the first fractionDigits digits after the separator
    std::uint64_t fractionScale = 1; // 10 ^ the number of digits kept in fraction
};

// Digits kept after the separator: 10^12 minutes × 60000 still fits in 64 bits, and the digits
// past them are worth less than a millionth of a millisecond.
constexpr int fractionDigits = 12;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Accepts blanks around the number, one sign, and a point or a comma as decimal separator. Digits
// on one side are enough, so ".5" and "5." pass, while "." alone, "1 000" and "5 min" give none.
std::optional<MinuteNumber> readMinuteNumber(std::string_view field) {
    std::size_t at = 0;
    std::size_t end = field.size();
    while (at < end && isSpace(field[at])) {
        ++at;
    }
    while (end > at && isSpace(field[end - 1])) {
        --end;
    }
    MinuteNumber number;
    if (at < end && (field[at] == '+' || field[at] == '-')) {
        number.negative = field[at] == '-';
        ++at;
    }
    // Below this bound, ten times the magnitude plus a digit still fits in 64 bits. From it on
    // digits are skipped, and the value left is far above what csvMinutesToMs allows, so a very
    // long number is refused instead of wrapping round.
    constexpr std::uint64_t saturated = std::numeric_limits<std::uint64_t>::max() / 10;
    bool digits = false;
    for (; at < end && isDigit(field[at]); ++at) {
        digits = true;
        if (number.magnitude < saturated) {
            number.magnitude = number.magnitude * 10 + static_cast<std::uint64_t>(field[at] - '0');
        }
    }
    if (at < end && (field[at] == '.' || field[at] == ',')) {
        ++at;
        int kept = 0;
        for (; at < end && isDigit(field[at]); ++at) {
            digits = true;
            // Digits past the twelfth are still stepped over, otherwise the check for leftover
            // text would refuse the field.
            if (kept < fractionDigits) {
                number.fraction = number.fraction * 10 + static_cast<std::uint64_t>(field[at] - '0');
                // The scale grows with leading zeros too, which keeps "0.05" (5 over 100) apart
                // from "0.5" (5 over 10).
                number.fractionScale *= 10;
                ++kept;
            }
        }
    }
    if (!digits || at != end) {
        return std::nullopt;
    }
    return number;
}

// The columns after the sixth: empty for a countdown's defaults; a value that is not one of the
// JSON form's refuses the row.
TimerKind kindField(const std::string &field) {
    if (field.empty()) {
        return TimerKind::countdown;
    }
    if (const std::optional<TimerKind> kind = kindFromName(field)) {
        return *kind;
    }
    throw std::invalid_argument("Type \"" + field + "\" inconnu (countdown, until, countup, clock ou none)");
}

std::optional<EndAction> endActionField(const std::string &field) {
    if (field.empty()) {
        return std::nullopt;
    }
    if (const std::optional<EndAction> action = endActionFromName(field)) {
        return action;
    }
    throw std::invalid_argument("À zéro \"" + field +
                                "\" inconnu (stop, overtime, select_next, start_next ou hide)");
}

std::optional<std::int64_t> clockTimeField(const std::string &field, const char *column) {
    if (field.empty()) {
        return std::nullopt;
    }
    if (const std::optional<std::int64_t> ms = parseClockTime(field)) {
        return ms;
    }
    throw std::invalid_argument(std::string(column) + " \"" + field + "\": heure HH:MM ou HH:MM:SS attendue");
}

// Positions are the column indexes of a row, 2 to 4; the caller must not pass others, since
// anything else reads as the red warning.
std::string minuteFieldName(int position) {
    return position == 2 ? "durée" : position == 3 ? "avertissement jaune" : "avertissement rouge";
}

// The field as a log line quotes it: a long one is cut, on a character boundary.
std::string quotedField(const std::string &field) {
    constexpr std::size_t shown = 40;
    if (field.size() <= shown) {
        return "\"" + field + "\"";
    }
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte. With an "é" on
    // bytes 39 and 40 the cut moves from 40 to 39, and the whole character goes.
    std::size_t cut = shown;
    while (cut > 0 && (static_cast<unsigned char>(field[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return "\"" + field.substr(0, cut) + "…\"";
}

std::int64_t minutesField(const std::vector<std::string> &fields, int position) {
    const std::string &field = fields[static_cast<std::size_t>(position)];
    // An empty warning is no warning; a timer without a duration is a mistake.
    if (position != 2 && std::all_of(field.begin(), field.end(), isSpace)) {
        return 0;
    }
    std::int64_t ms = 0;
    // The number reader knows nothing of columns, so its errors are thrown again with the column's
    // name, which ends up in the refusal the user sees.
    try {
        ms = csvMinutesToMs(field);
    } catch (const std::out_of_range &) {
        throw std::out_of_range(minuteFieldName(position) + " hors limites");
    } catch (const std::invalid_argument &) {
        throw std::invalid_argument(minuteFieldName(position) + " invalide: " + quotedField(field));
    }
    // Tested after rounding, so "-0" and a negative too small to make a millisecond count as zero
    // and pass.
    if (ms < 0) {
        throw std::invalid_argument(minuteFieldName(position) + " invalide: " + quotedField(field) +
                                    " (valeur négative)");
    }
    return ms;
}

} // namespace

std::int64_t roundedMinutes(std::int64_t milliseconds) {
    return divideRounded(milliseconds, msPerMinute);
}

// Six decimals are enough for a round trip: 1000 ms becomes "0.016667", which csvMinutesToMs
// rounds back to 1000. A step of one millionth is only 0.06 ms.
std::string csvMinutesText(std::int64_t milliseconds, char decimalSeparator) {
    if (milliseconds % msPerMinute == 0) {
        return std::to_string(milliseconds / msPerMinute);
    }
    // Millionths of a minute, rounded half away from zero, on the magnitude (no overflow: the
    // remainder is below a minute).
    const bool negative = milliseconds < 0;
    // Subtracting as unsigned gives the magnitude even of the smallest 64-bit value, whose plain
    // negation would overflow.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(milliseconds)
                                             : static_cast<std::uint64_t>(milliseconds);
    std::uint64_t whole = magnitude / msPerMinute;
    const std::uint64_t remainder = magnitude % msPerMinute;
    // remainder / 60000 × 10^6 = remainder × 50 / 3
    std::uint64_t millionths = (remainder * 50 * 2 + 3) / 6;
    if (millionths >= 1'000'000) {
        whole += 1;
        millionths -= 1'000'000;
    }
    // The sign is written on its own because the whole part may be 0, as in "-0.5" for -30000.
    std::string text = negative ? "-" : "";
    text += std::to_string(whole);
    if (millionths != 0) {
        std::string digits = std::to_string(millionths);
        // Zeros in front restore the place value before those at the end are dropped: 50000
        // millionths become "050000", then "05".
        digits.insert(0, 6 - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        text += decimalSeparator;
        text += digits;
    }
    return text;
}

std::int64_t csvMinutesToMs(std::string_view field) {
    const std::optional<MinuteNumber> number = readMinuteNumber(field);
    if (!number) {
        throw std::invalid_argument("nombre de minutes attendu");
    }
    // The largest count of whole minutes whose milliseconds fit in a signed 64-bit value; testing
    // it first keeps the multiplication below from overflowing.
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / msPerMinute);
    if (number->magnitude > limit) {
        throw std::out_of_range("minutes hors limites");
    }
    // The fraction's milliseconds, rounded half up on the magnitude: below 10^12 × 60000, no overflow.
    const std::uint64_t fractionMs =
        (number->fraction * msPerMinute * 2 + number->fractionScale) / (number->fractionScale * 2);
    const std::uint64_t wholeMs = number->magnitude * msPerMinute;
    // At the limit itself only 55807 ms of room remain, so a fraction of .5 (30000 ms) still fits
    // and .95 (57000 ms) is refused. The comparison subtracts because the sum might not fit.
    if (fractionMs > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - wholeMs) {
        throw std::out_of_range("minutes hors limites");
    }
    const auto ms = static_cast<std::int64_t>(wholeMs + fractionMs);
    return number->negative ? -ms : ms;
}

std::string timersToCsv(const std::vector<Chronel> &timers, CsvDialect dialect) {
    const bool french = dialect == CsvDialect::semicolon;
    const char separator = french ? ';' : ',';
    const char decimalSeparator = french ? ',' : '.';
    std::string text = french ? std::string(utf8ByteOrderMark) : std::string();
    // One timer that needs the extra columns gives them to every row, so all rows keep the same
    // number of fields as the header.
    const bool kinds = std::any_of(timers.begin(), timers.end(), [](const Chronel &timer) {
        return timer.kind != TimerKind::countdown || timer.endTimeMs || timer.endAction ||
               !timer.endText.empty() || timer.fixedStartMs;
    });
    std::string header(timerCsvHeader);
    if (kinds) {
        header += ',';
        header += timerCsvKindColumns;
    }
    // Every comma of the header is replaced, so a column name must not contain one.
    std::replace(header.begin(), header.end(), ',', separator);
    text += header;
    text += '\n';
    for (const Chronel &timer : timers) {
        text += quoteCsvField(timer.title);
        text += separator;
        text += quoteCsvField(timer.speaker);
        for (const std::int64_t ms : {timer.durationMs, timer.warnYellowMs, timer.warnRedMs}) {
            text += separator;
            text += quoteCsvField(csvMinutesText(ms, decimalSeparator));
        }
        text += separator;
        text += quoteCsvField(timer.notes);
        if (kinds) {
            // The order must match fields 6 to 10 in readTimersCsv. An unset value is written as
            // an empty field, which reads back as unset.
            for (const std::string &field :
                 {std::string(kindName(timer.kind)), timer.endTimeMs ? formatClockTime(*timer.endTimeMs) : "",
                  timer.endAction ? std::string(endActionName(*timer.endAction)) : "", timer.endText,
                  timer.fixedStartMs ? formatClockTime(*timer.fixedStartMs) : ""}) {
                text += separator;
                text += quoteCsvField(field);
            }
        }
        text += '\n';
    }
    return text;
}

TimerImport readTimersCsv(std::string_view text, std::int64_t nowMs) {
    // The size comes first so that an oversized text is not scanned for UTF-8. Failures here leave
    // the function as exceptions, since there is no row to blame.
    requireImportSize(text);
    requireUtf8(text);
    text = withoutByteOrderMark(text);
    TimerImport result;
    std::vector<Chronel> &timers = result.timers;
    const std::size_t headerEnd = text.find('\n');
    // Without a line feed there is at most a header, so the result has no timers and no refusals.
    if (headerEnd == std::string_view::npos) {
        return result;
    }
    const char separator = detectCsvSeparator(text.substr(0, headerEnd));
    // The kinds' columns are read only under their heading: other files may carry columns of their own.
    const std::vector<std::string> heading = parseCsvLine(text.substr(0, headerEnd), separator);
    // Only the start of the seventh heading is compared, so a longer title beginning with "Type"
    // is accepted as well.
    const bool kindColumns = heading.size() > 6 && heading[6].rfind("Type", 0) == 0;
    const auto refuse = [&result](std::size_t lineIndex, const std::string &reason) {
        const std::string line = "ligne " + std::to_string(lineIndex) + ": " + reason;
        logLine("Erreur lors du parsing de la " + line);
        result.refusals.add(line);
    };
    const std::string idPrefix = std::to_string(nowMs) + "_";
    CsvRecordReader reader(text.substr(headerEnd + 1), 1, separator);
    while (const std::optional<CsvRecord> record = reader.next()) {
        try {
            std::vector<std::string> fields = parseCsvLine(record->text, separator);
            if (fields.size() < 6) {
                throw std::invalid_argument(std::to_string(fields.size()) + " champ(s) au lieu de 6");
            }
            // Tested only once a further row with enough fields turns up, so a file of exactly
            // maxImportedTimers rows is not reported as cut. The break leaves the rest unread, and
            // the remaining rows add nothing to the count.
            if (timers.size() == maxImportedTimers) {
                refuse(record->lineIndex, "limite de " + std::to_string(maxImportedTimers) +
                                              " timers atteinte, lignes suivantes ignorées");
                break;
            }
            // Without the heading, columns past the sixth are dropped here and the next resize
            // puts empty ones in their place, so the kind fields take their defaults. With it they
            // are kept, and short rows are padded. Either way indexes up to 10 exist below.
            fields.resize(kindColumns ? std::max<std::size_t>(fields.size(), 11) : 6);
            fields.resize(11);
            // Braced initializers are evaluated from left to right, so a row with several bad
            // fields is refused for the first one. The timer is added only once all of them have
            // been read, so a refused row leaves nothing in the list.
            timers.push_back(Chronel::create({.id = idPrefix + std::to_string(record->lineIndex),
                                              .title = std::move(fields[0]),
                                              .speaker = std::move(fields[1]),
                                              .durationMs = minutesField(fields, 2),
                                              .warnYellowMs = minutesField(fields, 3),
                                              .warnRedMs = minutesField(fields, 4),
                                              .notes = std::move(fields[5]),
                                              .kind = kindField(fields[6]),
                                              .endTimeMs = clockTimeField(fields[7], "Heure de fin"),
                                              .endAction = endActionField(fields[8]),
                                              .endText = std::move(fields[9]),
                                              .fixedStartMs = clockTimeField(fields[10], "Début fixe")}));
        } catch (const std::exception &error) {
            refuse(record->lineIndex, error.what());
        }
    }
    makeIdsUnique(timers);
    return result;
}

// Refusals are dropped from the result here, though readTimersCsv has already logged each one.
std::vector<Chronel> timersFromCsv(std::string_view text, std::int64_t nowMs) {
    return readTimersCsv(text, nowMs).timers;
}

} // namespace chronel::models
