#include "models/exchange/csv.h"

namespace chronel::models {

namespace {

constexpr char quote = '"';
constexpr char lineFeed = '\n';

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

// A quoted field that ran across a line break must end where a field ends (before a separator, or the
// end of the line give or take white space); otherwise the quote was not meant to carry lines.
bool endsField(std::string_view text, std::size_t at, char separator) {
    while (at < text.size() && text[at] != lineFeed && isBlank(text[at])) {
        ++at;
    }
    return at == text.size() || text[at] == separator || text[at] == lineFeed;
}

struct RecordEnd {
    std::size_t end;          // offset of the line feed that ends the record, or the text's size
    std::size_t linesCrossed; // line feeds inside the record
};

// Why reading stays linear although a record that falls back is read again from the line after the
// one where its quoted field opened: a run of n quotes flips the quote state exactly when n is odd,
// whatever the state before it. So a line that the failed record crossed (inside quotes at both
// ends) is outside quotes at its own end when read on its own, and its own record stops there;
// every line is crossed by at most one failed record.
RecordEnd scanRecord(std::string_view text, std::size_t start, char separator) {
    bool inQuotes = false;
    bool atFieldStart = true;
    bool openedAtFieldStart = false;
    // The line feed where the open quoted field first crossed a line, to fall back to.
    std::size_t spanFrom = std::string_view::npos;
    std::size_t spanLinesBefore = 0;
    std::size_t linesCrossed = 0;

    for (std::size_t at = start; at < text.size(); ++at) {
        const char c = text[at];
        if (inQuotes) {
            if (c == quote) {
                if (at + 1 < text.size() && text[at + 1] == quote) {
                    ++at;
                    continue;
                }
                inQuotes = false;
                atFieldStart = false;
                if (spanFrom != std::string_view::npos) {
                    if (!endsField(text, at + 1, separator)) {
                        return {spanFrom, spanLinesBefore};
                    }
                    spanFrom = std::string_view::npos;
                }
            } else if (c == lineFeed) {
                if (!openedAtFieldStart) {
                    return {at, linesCrossed};
                }
                if (spanFrom == std::string_view::npos) {
                    spanFrom = at;
                    spanLinesBefore = linesCrossed;
                }
                ++linesCrossed;
            }
            continue;
        }
        if (c == lineFeed) {
            return {at, linesCrossed};
        }
        if (c == quote) {
            inQuotes = true;
            openedAtFieldStart = atFieldStart;
            atFieldStart = false;
        } else {
            atFieldStart = c == separator;
        }
    }
    if (spanFrom != std::string_view::npos) {
        return {spanFrom, spanLinesBefore};
    }
    return {text.size(), linesCrossed};
}

} // namespace

char detectCsvSeparator(std::string_view headerLine) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool inQuotes = false;
    for (const char c : headerLine.substr(0, headerLine.find(lineFeed))) {
        if (c == quote) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            commas += c == ',' ? 1 : 0;
            semicolons += c == ';' ? 1 : 0;
        }
    }
    return semicolons > commas ? ';' : ',';
}

std::string quoteCsvField(std::string_view value) {
    std::string field;
    field.reserve(value.size() + 2);
    field += quote;
    for (const char c : value) {
        if (c == quote) {
            field += quote;
        }
        field += c;
    }
    field += quote;
    return field;
}

std::vector<std::string> parseCsvLine(std::string_view line, char separator) {
    std::vector<std::string> fields;
    std::string buffer;
    bool inQuotes = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == quote && inQuotes) {
            if (at + 1 < line.size() && line[at + 1] == quote) {
                buffer += quote;
                ++at;
            } else {
                inQuotes = false;
            }
        } else if (c == quote) {
            inQuotes = true;
        } else if (c == separator && !inQuotes) {
            fields.push_back(std::move(buffer));
            buffer.clear();
        } else {
            buffer += c;
        }
    }
    fields.push_back(std::move(buffer));
    return fields;
}

std::optional<CsvRecord> CsvRecordReader::next() {
    while (!_done) {
        std::size_t lineEnd = _text.find(lineFeed, _lineStart);
        if (lineEnd == std::string_view::npos) {
            lineEnd = _text.size();
        }
        std::size_t start = _lineStart;
        while (start < lineEnd && isBlank(_text[start])) {
            ++start;
        }
        const RecordEnd end = start < lineEnd ? scanRecord(_text, start, _separator)
                                              : RecordEnd{.end = lineEnd, .linesCrossed = 0};
        const std::size_t lineIndex = _lineIndex;
        _done = end.end >= _text.size();
        _lineIndex += end.linesCrossed + 1;
        _lineStart = end.end + 1;
        if (start < lineEnd) {
            std::size_t last = end.end;
            while (last > start && isBlank(_text[last - 1])) {
                --last;
            }
            return CsvRecord{.lineIndex = lineIndex, .text = _text.substr(start, last - start)};
        }
    }
    return std::nullopt;
}

} // namespace chronel::models
