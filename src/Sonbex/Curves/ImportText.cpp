/*
 * Parses the text import formats into a YImportCurve. SplitLines cuts the file into line views,
 * and ReadText dispatches on the import class's reader. Each reader picks its header offset,
 * collects numeric rows with DataRows and hands columns to TakeFrequencyResponse or TakeImpedance.
 * Those clean the frequency axis and fill the result vectors and kinds bits. The line views borrow
 * from the caller's text, so it must outlive the parse. Degree phases are turned into radians with
 * kDegToRad, and polar files use their own block reader, whose counts are bounded by the file
 * size.
 */
#include "Sonbex/Curves/ImportText.h"

#include "YLib/YMath.h"
#include "YLib/YText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace sonbex::curves::import_text {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Comma and point both count so that numbers with either decimal mark are recognised as data.
bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == ','; }

std::string_view Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

YDoubleVec Vec(std::size_t n) {
    YDoubleVec v;
    v.Resize(static_cast<int>(n));
    return v;
}

// The data rows from line `first` on, with the token count of each.
struct Rows {
    std::vector<Row> rows;
    int maxTokens = 0;
};

// The first pass only counts data lines so the vector is reserved once; non-numeric lines anywhere
// after `first` are skipped, not treated as the end.
Rows DataRows(const std::vector<std::string_view>& lines, std::size_t first) {
    Rows r;
    std::size_t count = 0;
    for (std::size_t i = first; i < lines.size(); ++i)
        if (IsDataLine(lines[i])) ++count;
    r.rows.reserve(count);
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (!IsDataLine(lines[i])) continue;
        Row row;
        // Row is filled with zeros before parsing, so a short line reads 0 in its missing columns;
        // maxTokens records the widest line for later column checks.
        const int tokens = ParseDataLine(lines[i], row);
        r.maxTokens = std::max(r.maxTokens, tokens);
        r.rows.push_back(row);
    }
    return r;
}

// Drops rows with a value that is not finite and rows whose frequency
// (column `col`) is not positive,
// sorts ascending by it and keeps the first row of each frequency.
void NormaliseAxis(std::vector<Row>& rows, int col) {
    std::erase_if(rows, [col](const Row& r) {
        for (double v : r)
            if (!std::isfinite(v)) return true;  // "1e999", "-nan"
        return !(r[col] > 0.0);
    });
    // The stable sort keeps the file order among equal frequencies, so unique keeps the row that
    // came first in the file.
    std::stable_sort(rows.begin(), rows.end(), [col](const Row& a, const Row& b) { return a[col] < b[col]; });
    rows.erase(
        std::unique(rows.begin(), rows.end(), [col](const Row& a, const Row& b) { return a[col] == b[col]; }),
        rows.end());
}

void Column(const std::vector<Row>& rows, int col, double scale, YDoubleVec& out) {
    out = Vec(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) out[static_cast<int>(i)] = rows[i][col] * scale;
}

// Frequency, dB and phase columns starting at `col` into the frequency
// response of `out`.
bool TakeFrequencyResponse(Rows rows, int col, double phaseScale, YImportCurve& out) {
    // Rows is taken by value because the cleaning reorders and removes rows; fewer than two rows
    // left means the file is refused.
    NormaliseAxis(rows.rows, col);
    if (rows.rows.size() < 2) return false;
    Column(rows.rows, col, 1.0, out.frequency);
    Column(rows.rows, col + 1, 1.0, out.magnitude);
    Column(rows.rows, col + 2, phaseScale, out.phase);
    // Phase counts as present only when some row had the phase column and the scale is nonzero. A
    // two-column file gets a phase vector of zeros with hasPhase false.
    out.hasPhase = rows.maxTokens >= col + 3 && phaseScale != 0.0;
    out.kinds |= import_kind::kFrequency;
    return true;
}

bool TakeImpedance(Rows rows, int col, YImportCurve& out) {
    NormaliseAxis(rows.rows, col);
    if (rows.rows.size() < 2) return false;
    Column(rows.rows, col, 1.0, out.frequency);
    Column(rows.rows, col + 1, 1.0, out.impedance);
    Column(rows.rows, col + 2, kDegToRad, out.impedancePhase);
    out.kinds |= import_kind::kImpedance;
    return true;
}

bool ReadCompensation(const std::vector<std::string_view>& lines, YImportCurve& out) {
    // The version text is compared after blank runs are collapsed. v0.10 drops the phase (scale
    // 0), v0.11 and v0.12 keep it unscaled, and any other header reads it in degrees; data starts
    // at the fifth line.
    const std::string first = JoinTokens(lines.empty() ? std::string_view() : lines[0]);
    double phaseScale = kDegToRad;
    if (StartsWithNoCase(first, "Son-BEX:Compensation File v0.10"))
        phaseScale = 0.0;
    else if (StartsWithNoCase(first, "Son-BEX:Compensation File v0.11") ||
             StartsWithNoCase(first, "Son-BEX:Compensation File v0.12"))
        phaseScale = 1.0;
    out.sensitivity = 0.0;
    return TakeFrequencyResponse(DataRows(lines, 4), 0, phaseScale, out);
}

bool ReadImpulse(const std::vector<std::string_view>& lines, bool pascal, YImportCurve& out) {
    Rows rows = DataRows(lines, 1);
    const std::size_t n = rows.rows.size();
    if (n < 2) return false;
    // Times come from the first column; the second sample's time only has to be later than the
    // first.
    const double t0 = rows.rows.front()[0], t1 = rows.rows[1][0], tn = rows.rows.back()[0];
    // The rate of the whole span: the steps of the printed times are rounded.
    const double span = tn - t0;
    if (!(t1 > t0) || !(span > 0.0) || !std::isfinite(span)) return false;
    // The factor 1000 turns a span in milliseconds into a rate per second. For example, 1001
    // samples over 20.8333 ms gives about 48000 before SnapSampleRate and the usability check.
    const double rate = SnapSampleRate(static_cast<double>(n - 1) * 1000.0 / span);
    if (!IsUsableSampleRate(rate)) return false;
    out.samples = Vec(n);
    const double scale = pascal ? kPascalPerVolt : 1.0;
    for (std::size_t i = 0; i < n; ++i) out.samples[static_cast<int>(i)] = rows.rows[i][1] * scale;
    out.sampleRate = rate;
    out.kinds |= import_kind::kImpulse;
    return true;
}

bool ReadMarked(const std::vector<std::string_view>& lines, YImportCurve& out) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string l = JoinTokens(lines[i]);
        if (StartsWithNoCase(l, "* Frequency Hz dB") || StartsWithNoCase(l, "* Hz dB"))
            return TakeFrequencyResponse(DataRows(lines, i + 1), 0, kDegToRad, out);
        if (StartsWithNoCase(l, "* Frequency Hz Ohm") || StartsWithNoCase(l, "* Hz Ohm"))
            return TakeImpedance(DataRows(lines, i + 1), 0, out);
    }
    return false;
}

bool ReadIdf(const std::vector<std::string_view>& lines, YImportCurve& out) {
    if (lines.size() < 3) return false;
    const std::string third = JoinTokens(lines[2]);
    const double type = ParseDecimal(third);
    if (type == 1.0) return TakeImpedance(DataRows(lines, 7), 0, out);
    if (type == 2.0) return TakeFrequencyResponse(DataRows(lines, 7), 0, kDegToRad, out);
    return false;
}

// Data starts after one header line; with `volts` the second column is turned into decibels before
// the shared frequency-response path.
bool ReadVoltTable(const std::vector<std::string_view>& lines, bool volts, YImportCurve& out) {
    Rows rows = DataRows(lines, 1);
    if (volts)
        for (Row& r : rows.rows) r[1] = 20.0 * std::log10(std::max(std::abs(r[1]), 1e-38));
    return TakeFrequencyResponse(std::move(rows), 0, kDegToRad, out);
}

// Five columns are read: frequency, impedance, impedance phase in degrees, magnitude, and phase in
// degrees. Both kinds are flagged, and phase counts only when some row had all five values.
bool ReadXop(const std::vector<std::string_view>& lines, YImportCurve& out) {
    Rows rows = DataRows(lines, 1);
    NormaliseAxis(rows.rows, 0);
    if (rows.rows.size() < 2) return false;
    Column(rows.rows, 0, 1.0, out.frequency);
    Column(rows.rows, 1, 1.0, out.impedance);
    Column(rows.rows, 2, kDegToRad, out.impedancePhase);
    Column(rows.rows, 3, 1.0, out.magnitude);
    Column(rows.rows, 4, kDegToRad, out.phase);
    out.hasPhase = rows.maxTokens >= 5;
    out.kinds |= import_kind::kFrequency | import_kind::kImpedance;
    return true;
}

// The integer that starts at the first digit after position `from`.
long IntegerAfter(std::string_view line, std::size_t from) {
    // Non-digits are skipped, so a sign is ignored. The value is capped at the int maximum once it
    // passes it, so a long run of digits cannot overflow.
    std::size_t i = from;
    while (i < line.size() && !(line[i] >= '0' && line[i] <= '9')) ++i;
    long v = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        v = v * 10 + (line[i] - '0');
        if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    }
    return v;
}

bool ReadPolar(const std::vector<std::string_view>& lines, std::size_t bytes, YImportCurve& out) {
    long angleCount = 0, freqCount = 0;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view l = Trim(lines[i]);
        // The offsets skip the labels: "Number of angles" is 16 characters and "Number of
        // frequencys" is 20, so the count is read after the label.
        if (StartsWithNoCase(l, "Number of angles")) angleCount = IntegerAfter(l, 16);
        if (StartsWithNoCase(l, "Number of frequencys")) {
            freqCount = IntegerAfter(l, 20);
            // The search stops at the frequency count, so the angle count line must come before it
            // to be seen.
            ++i;
            break;
        }
    }
    // Each data line takes at least six bytes: bound the counts by the file.
    if (angleCount <= 0 || freqCount < 2) return false;
    const double cells = static_cast<double>(angleCount) * static_cast<double>(freqCount);
    // For example, 72 angles by 200 frequencies is 14400 cells, which needs at least 86400 bytes;
    // a smaller file is refused before anything is allocated.
    if (cells * 6.0 > static_cast<double>(bytes)) return false;

    std::vector<double> angles;
    std::vector<YDoubleVec> mags, phases;
    YDoubleVec freq = Vec(static_cast<std::size_t>(freqCount));
    // Lines before an "Angle" heading are skipped; reading ends once the announced number of angle
    // blocks is collected.
    while (i < lines.size() && static_cast<long>(angles.size()) < angleCount) {
        const std::string_view l = Trim(lines[i++]);
        if (!StartsWithNoCase(l, "Angle")) continue;
        const std::size_t colon = l.find(':');
        double angle = 0.0;
        // Without a colon the angle stays 0; otherwise the number starts at the first number
        // character after the colon and runs to the next blank.
        if (colon != std::string_view::npos) {
            std::size_t p = colon + 1;
            while (p < l.size() && !IsNumberStart(l[p])) ++p;
            // The sign stays: -90 is not 90.
            std::size_t e = p;
            while (e < l.size() && !IsBlank(l[e])) ++e;
            angle = ParseDecimal(l.substr(p, e - p));
        }
        YDoubleVec m = Vec(static_cast<std::size_t>(freqCount)),
                   ph = Vec(static_cast<std::size_t>(freqCount));
        long k = 0;
        while (i < lines.size() && k < freqCount) {
            const std::string_view d = Trim(lines[i]);
            if (StartsWithNoCase(d, "Angle")) break;  // a short block
            ++i;
            if (!IsDataLine(d)) continue;
            Row row;
            ParseDataLine(d, row);
            // Every block writes into the one shared frequency column, so the values of the last
            // block read are the ones kept.
            freq[static_cast<int>(k)] = row[0];
            m[static_cast<int>(k)] = row[1];
            ph[static_cast<int>(k)] = row[2] * kDegToRad;
            ++k;
        }
        // A block cut short by the next "Angle" heading, or by the end of the file, makes the
        // whole file fail.
        if (k < freqCount) return false;
        angles.push_back(angle);
        mags.push_back(std::move(m));
        phases.push_back(std::move(ph));
    }
    if (angles.empty()) return false;
    // Frequencies must rise strictly, start above zero and end finite; unlike the other readers,
    // nothing is sorted or dropped here.
    for (int j = 1; j < freq.Size(); ++j)
        if (!(freq[j] > freq[j - 1])) return false;
    if (!(freq[0] > 0.0) || !std::isfinite(freq[freq.Size() - 1])) return false;
    out.frequency = std::move(freq);
    out.angles = Vec(angles.size());
    for (std::size_t j = 0; j < angles.size(); ++j) out.angles[static_cast<int>(j)] = angles[j];
    out.polarMagnitude = std::move(mags);
    out.polarPhase = std::move(phases);
    // The polar counts as half space when its first angle rounds to 270.
    out.halfSpace = std::round(angles.front()) == 270.0;
    out.kinds |= import_kind::kPolar;
    return true;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    // The three-byte prefix is dropped when present, so the first line compares like any other.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    lines.reserve(text.size() / 24 + 1);
    std::size_t start = 0;
    // A line ends at "\n", "\r" or "\r\n", the pair counting once. A final line without an end is
    // still kept, and empty text gives no lines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// A line is data when its first non-blank character can start a number; a blank line is never
// data.
bool IsDataLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    return i < line.size() && IsNumberStart(line[i]);
}

// Runs of blanks become one space and the ends are trimmed, so "*   Hz  dB" matches the marker "*
// Hz dB".
std::string JoinTokens(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        if (!out.empty()) out += ' ';
        while (i < line.size() && !IsBlank(line[i])) out += line[i++];
    }
    return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

int ParseDataLine(std::string_view line, Row& row) {
    row.fill(0.0);
    line = Trim(line);
    // A comma separates values only when the line also holds a point. "100.0,2.5" gives two
    // tokens, while in "100,5 3" the comma stays inside the first token.
    const bool commaSeparates =
        line.find('.') != std::string_view::npos && line.find(',') != std::string_view::npos;
    auto separates = [commaSeparates](char c) {
        return IsBlank(c) || c == ';' || (commaSeparates && c == ',');
    };
    int tokens = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && separates(line[i])) ++i;
        if (i >= line.size()) break;
        const std::size_t b = i;
        while (i < line.size() && !separates(line[i])) ++i;
        // Tokens past kMaxColumns are counted but not stored, so the returned count can exceed the
        // row's width.
        if (tokens < kMaxColumns) row[tokens] = ParseDecimal(line.substr(b, i - b));
        ++tokens;
    }
    return tokens;
}

// For "Sensitivity = 12.5 mV/Pa" this returns 12.5; no '=' or no number after it gives 0.
double ValueAfterEquals(std::string_view line) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return 0.0;
    std::size_t p = eq + 1;
    while (p < line.size() && !IsNumberStart(line[p])) ++p;
    if (p >= line.size()) return 0.0;
    std::size_t e = p;
    while (e < line.size() && !IsBlank(line[e])) ++e;
    return ParseDecimal(line.substr(p, e - p));
}

// This guesses an impedance table from its data alone. It needs three columns, and every row must
// have a value between 0 and 1000 in the second column and a third column within ±90. The lowest
// value must be under 50: for example, rows of 6.2 at -12 and 48 at 40 qualify.
bool LooksLikeImpedance(const std::vector<std::string_view>& lines) {
    Rows rows = DataRows(lines, 0);
    if (rows.maxTokens < 3) return false;
    NormaliseAxis(rows.rows, 0);
    if (rows.rows.size() < 2) return false;
    double lowest = std::numeric_limits<double>::infinity();
    for (const Row& r : rows.rows) {
        if (!(r[1] > 0.0) || r[1] >= 1000.0 || std::abs(r[2]) > 90.0) return false;
        lowest = std::min(lowest, r[1]);
    }
    return lowest < 50.0;
}

bool ReadText(const ImportClass& c, const std::vector<std::string_view>& lines, YImportCurve& out) {
    // The class's header line count is used only by the plain frequency and impedance readers;
    // every other reader fixes its own offsets.
    const std::size_t header = static_cast<std::size_t>(c.headerLines);
    switch (c.reader) {
        case ImportReader::Compensation:
            return ReadCompensation(lines, out);
        case ImportReader::MicCorrection: {
            // The millivolts per pascal from the first line become volts per pascal, so 12.5 gives
            // 0.0125, set only after the response was accepted.
            const double mvPerPa = lines.empty() ? 0.0 : ValueAfterEquals(lines[0]);
            if (!TakeFrequencyResponse(DataRows(lines, 1), 0, kDegToRad, out)) return false;
            out.sensitivity = mvPerPa * 0.001;
            return true;
        }
        case ImportReader::Mdf: {
            // The sixth and seventh lines give the two decibel values. With both at 0 the
            // sensitivity is 1 / kVoltPerPascal; the data begin at the tenth line, with frequency
            // in its second column.
            const double a6 = lines.size() > 5 ? ValueAfterEquals(lines[5]) : 0.0;
            const double a7 = lines.size() > 6 ? ValueAfterEquals(lines[6]) : 0.0;
            if (!TakeFrequencyResponse(DataRows(lines, 9), 1, kDegToRad, out)) return false;
            out.sensitivity = std::pow(10.0, a7 / 20.0) / (std::pow(10.0, a6 / 20.0) * kVoltPerPascal);
            return true;
        }
        case ImportReader::FrequencyText:
            out.sensitivity = 0.0;
            return TakeFrequencyResponse(DataRows(lines, header), 0, kDegToRad, out);
        case ImportReader::ImpedanceText:
            return TakeImpedance(DataRows(lines, header), 0, out);
        case ImportReader::ImpulseText:
            return ReadImpulse(lines, c.pascal, out);
        case ImportReader::MarkedTable:
            return ReadMarked(lines, out);
        case ImportReader::Idf:
            return ReadIdf(lines, out);
        case ImportReader::Tds: {
            // The third line must carry the column header; the data start at the sixth line, with
            // frequency in the second column.
            if (lines.size() < 3 || !StartsWithNoCase(JoinTokens(lines[2]), "# FREQ MAGNITUDE PHASE"))
                return false;
            return TakeFrequencyResponse(DataRows(lines, 5), 1, kDegToRad, out);
        }
        case ImportReader::VoltTable:
            return ReadVoltTable(lines, c.voltMagnitude, out);
        case ImportReader::Xop:
            return ReadXop(lines, out);
        default:
            return false;
    }
}

bool ReadPolarText(const std::vector<std::string_view>& lines, std::size_t bytes, YImportCurve& out) {
    return ReadPolar(lines, bytes, out);
}

}  // namespace sonbex::curves::import_text
