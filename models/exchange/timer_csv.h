#pragma once

#include "models/chronel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The spreadsheet form of the running order: a header line, then one line per timer with six
// quoted fields; durations in minutes (whole minutes as integers, others as decimal minutes with a
// point); UTF-8 without byte-order mark, line feeds only.
inline constexpr std::string_view timerCsvHeader =
    "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge (minutes),Notes";

// Milliseconds to minutes, rounded to the nearest integer, halves away from zero.
[[nodiscard]] std::int64_t roundedMinutes(std::int64_t milliseconds);

// Milliseconds as the minute fields write them: a whole number of minutes as an integer ("5"),
// anything else as decimal minutes with a point, rounded to six decimals, trailing zeros dropped
// (20 s: "0.333333", 90 s: "1.5").
[[nodiscard]] std::string csvMinutesText(std::int64_t milliseconds);

// A minute field read as a number of minutes (optional white space, optional sign, decimal digits
// with an optional fraction after a point or a comma, optional white space), rounded to the nearest
// millisecond. Throws std::invalid_argument on anything else (empty, "NaN", "inf", "1e30", "0x10")
// and std::out_of_range when the minutes do not fit in 64-bit milliseconds.
[[nodiscard]] std::int64_t csvMinutesToMs(std::string_view field);

[[nodiscard]] std::string timersToCsv(const std::vector<Chronel> &timers);

// The first line is skipped whatever it holds. A line that cannot be used (fewer than six fields, a
// minute field that is not a number of minutes or is negative; only the warnings may be empty, as
// 0) is logged ("Erreur lors du parsing
// de la ligne <i>: ...") and skipped; the other lines are still read. Reading stops after
// maxImportedTimers timers, with a log line. Ids are nowMs + "_" + the index of the line on which
// the timer starts. Throws std::length_error past maxImportBytes and TextEncodingError when the
// text is not UTF-8, before reading any line.
[[nodiscard]] std::vector<Chronel> timersFromCsv(std::string_view text, std::int64_t nowMs);

} // namespace chronel::models
