#pragma once
// The text side of the importer: line splitting, the data-line rules shared
// by every text reader, and the readers of the text formats. Used by
// YImportCurve; pure functions of their arguments, safe from any thread.

#include "Sonbex/Curves/YImportCurve.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sonbex::curves::import_text {

// The lines of a text, whole, without their ends (LF, CR LF or CR). A leading
// UTF-8 byte-order mark is dropped.
std::vector<std::string_view> SplitLines(std::string_view text);

// A line whose first character after leading blanks is a digit, '-', '+',
// '.' or ','.
bool IsDataLine(std::string_view line);

// The line trimmed, its blank-separated tokens joined again with single blanks.
std::string JoinTokens(std::string_view line);

// Prefix comparison without regard to case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

inline constexpr int kMaxColumns = 6;
using Row = std::array<double, kMaxColumns>;

// The columns of a data line: trimmed; when it holds both '.' and ',' every
// ',' separates columns (otherwise a ',' is the decimal mark); ';' and blanks
// separate columns. Missing columns read 0. Returns the number of tokens.
int ParseDataLine(std::string_view line, Row& row);

// The number read from the first '-', '+', '.', ',' or digit after the '='
// of a line; 0 without one.
double ValueAfterEquals(std::string_view line);

// Runs the text reader of `c` over the lines into `out`.
bool ReadText(const ImportClass& c, const std::vector<std::string_view>& lines, YImportCurve& out);

// The polar text reader; `bytes`, the file's size, bounds its counts.
bool ReadPolarText(const std::vector<std::string_view>& lines, std::size_t bytes, YImportCurve& out);

// The header-less numeric table's kind by its columns: true for an impedance
// curve (positive magnitudes below 1000, the lowest below 50, phases within
// +-90 degrees), false for a frequency response. Requires three columns.
bool LooksLikeImpedance(const std::vector<std::string_view>& lines);

}  // namespace sonbex::curves::import_text
