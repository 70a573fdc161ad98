#pragma once

#include "models/chronel.h"
#include "models/exchange/import_limits.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The spreadsheet form of the running order: a header line, then one line per timer with six
// quoted fields; durations in minutes (whole minutes as integers, others as decimal minutes); line
// feeds only. Two dialects: commas and decimal points in UTF-8 without byte-order mark, or, for
// spreadsheets set to French, semicolons and decimal commas after a byte-order mark (without it
// they read the file in their own 8-bit encoding).
inline constexpr std::string_view timerCsvHeader =
    "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge (minutes),Notes";
// The columns a list gains when one of its timers is not a plain countdown (its kind, "end_time",
// "end_action", "end_text", "fixed_start", with the values of the JSON form); a reader that knows
// only the first six ignores them, and a row without them reads as a countdown.
inline constexpr std::string_view timerCsvKindColumns = "Type,Heure de fin,À zéro,Texte de fin,Début fixe";

enum class CsvDialect { comma, semicolon };

// Milliseconds to minutes, rounded to the nearest integer, halves away from zero.
[[nodiscard]] std::int64_t roundedMinutes(std::int64_t milliseconds);

// Milliseconds as the minute fields write them: a whole number of minutes as an integer ("5"),
// anything else as decimal minutes with the decimal separator (a point by default), rounded to six
// decimals, trailing zeros dropped (20 s: "0.333333", 90 s: "1.5" or "1,5").
[[nodiscard]] std::string csvMinutesText(std::int64_t milliseconds, char decimalSeparator = '.');

// A minute field read as a number of minutes (optional white space, optional sign, decimal digits
// with an optional fraction after a point or a comma, optional white space), rounded to the nearest
// millisecond. Throws std::invalid_argument on anything else (empty, "NaN", "inf", "1e30", "0x10")
// and std::out_of_range when the minutes do not fit in 64-bit milliseconds.
[[nodiscard]] std::int64_t csvMinutesToMs(std::string_view field);

[[nodiscard]] std::string timersToCsv(const std::vector<Chronel> &timers,
                                      CsvDialect dialect = CsvDialect::comma);

// Either dialect, told by the header line: a leading byte-order mark is dropped, then the first
// line is skipped whatever it holds, its separators aside (a semicolon when it has more of them
// than commas). Minute fields take a point or a comma before their fraction in both dialects. A
// line that cannot be used (fewer than six fields, a minute field that is not a number of minutes
// or is negative; only the warnings may be empty, as 0) is logged ("Erreur lors du parsing de la
// ligne <i>: ...") and refused ("ligne <i>: ..."); the other lines are still read. Reading stops
// after maxImportedTimers timers, with a log line and a refusal. Ids are nowMs + "_" + the index of
// the line on which the timer starts. Throws std::length_error past maxImportBytes and
// TextEncodingError when the text is not UTF-8, before reading any line.
[[nodiscard]] TimerImport readTimersCsv(std::string_view text, std::int64_t nowMs);
// The timers of readTimersCsv alone.
[[nodiscard]] std::vector<Chronel> timersFromCsv(std::string_view text, std::int64_t nowMs);

} // namespace chronel::models
