#pragma once

#include "models/chronel.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// The spreadsheet form of the running order: a header line, then one line per timer with six
// quoted fields; durations in whole minutes; UTF-8 without byte-order mark, line feeds only.
inline constexpr std::string_view timerCsvHeader =
    "Nom,Intervenant,Durée (minutes),Avertissement Jaune (minutes),Avertissement Rouge (minutes),Notes";

// Milliseconds to minutes, rounded to the nearest integer, halves away from zero.
[[nodiscard]] std::int64_t roundedMinutes(std::int64_t milliseconds);

// A minute field read as a whole number (optional white space, optional sign, decimal digits,
// optional white space); anything else counts as 0. Throws std::out_of_range when the minutes do
// not fit in 64-bit milliseconds.
[[nodiscard]] std::int64_t csvMinutesToMs(std::string_view field);

[[nodiscard]] std::string timersToCsv(const std::vector<Chronel> &timers);

// The first line is skipped whatever it holds. Lines with fewer than six fields are skipped
// silently; a line that cannot be used otherwise is logged ("Erreur lors du parsing de la ligne
// <i>: ...") and skipped. Ids are nowMs + "_" + the index of the line on which the timer starts.
// Throws TextEncodingError when the text is not UTF-8, before reading any line.
[[nodiscard]] std::vector<Chronel> timersFromCsv(std::string_view text, std::int64_t nowMs);

} // namespace chronel::models
