#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chronel::models {

// One field between double quotes, each inner double quote doubled; nothing else is escaped, so a
// line break stays a line break inside the quotes.
[[nodiscard]] std::string quoteCsvField(std::string_view value);

// Splits one record into its fields. A double quote outside quotes opens them wherever it stands in
// a field and is not kept; inside quotes, two double quotes give one and a single one closes them.
// Separators (commas, or semicolons in what French spreadsheets save) outside quotes end a field;
// blanks around them stay in the fields. At the end the buffer is the last field, even when the
// quotes are still open.
[[nodiscard]] std::vector<std::string> parseCsvLine(std::string_view line, char separator = ',');

// The separator a file uses, told by its header line (the text up to its first line feed): a
// semicolon when the line has more of them than commas outside quotes, otherwise a comma.
[[nodiscard]] char detectCsvSeparator(std::string_view headerLine);

struct CsvRecord {
    std::size_t lineIndex{}; // the line on which the record starts
    std::string_view text{}; // without leading or trailing white space; may span several lines
};

// Cuts a text into records, one per line, skipping blank lines. A quoted field that opens at the
// start of a field and closes at the end of one, on a later line, carries its line breaks: the
// record spans those lines. A quote that never closes that way ends the record at the end of the
// line where it opened (as if the text had no such fields), so a stray quote does not swallow the
// lines after it. Linear in the size of the text; the records point into the text.
class CsvRecordReader {
public:
    // firstLineIndex: the index given to the text's first line; separator: as for parseCsvLine.
    explicit CsvRecordReader(std::string_view text, std::size_t firstLineIndex = 0, char separator = ',')
        : _text(text), _lineIndex(firstLineIndex), _separator(separator) {}

    // The next record, or none at the end of the text.
    [[nodiscard]] std::optional<CsvRecord> next();

private:
    std::string_view _text;
    std::size_t _lineIndex;
    char _separator;
    std::size_t _lineStart = 0;
    bool _done = false;
};

} // namespace chronel::models
