/*
 * Reads impedance curves from text or files into ImpedanceCurve values and checks them.
 * ReadImpedanceTable refuses oversized files, loads the whole file into one string, then tries
 * three readers in turn: the program's own impedance curve file when the text starts with either
 * magic, the plain table of ParseImpedanceTable, and finally the general importer. Each reader
 * builds a local curve and moves it into `out` only on success, so `out` stays as it was on
 * failure.
 */
#include "Sonbex/PostProcessing/ImpedanceCurve.h"

#include "Platform/NumberText.h"
#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/YImportCurve.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <system_error>

namespace sonbex::postprocessing {

namespace {
// 64 MiB (64 shifted left by 20): a larger file is refused before any of it is read, since the
// whole file goes into one string.
constexpr std::uintmax_t kMaxTableBytes = 64u << 20;

// '\r' counts as a separator so that a table with CRLF line ends parses like one with LF ends.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ';' || c == ',' || c == '\r'; }
}  // namespace

bool ImpedanceCurve::IsValid() const {
    const std::size_t n = frequency.size();
    if (n < 3 || magnitude.size() != n || phase.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Written as !(x > 0) so that a NaN frequency fails too.
        if (!(frequency[i] > 0) || !std::isfinite(frequency[i])) return false;
        if (i > 0 && !(frequency[i] > frequency[i - 1])) return false;
        if (!(magnitude[i] >= 0) || !std::isfinite(magnitude[i]) || !std::isfinite(phase[i])) return false;
    }
    return true;
}

bool ParseImpedanceTable(std::string_view text, ImpedanceCurve& out, std::string& error) {
    ImpedanceCurve c;
    std::size_t lineNo = 0;
    int withPhase = 0;
    // Lines are split on '\n' only; the last line need not end with one.
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNo;
        std::size_t at = 0;
        while (at < line.size() && IsSeparator(line[at])) ++at;
        // A line that is blank or whose first non-separator is '*' is skipped but still counted,
        // so error messages name the file's own line number.
        if (at == line.size() || line[at] == '*') continue;
        double v[3] = {0, 0, 0};
        int count = 0;
        // At most three numbers are read and anything after the third is ignored. A number
        // directly followed by a character that is not a separator (as in "12abc") sets count to
        // -1, which the check below reports as a bad line.
        while (count < 3) {
            while (at < line.size() && IsSeparator(line[at])) ++at;
            if (at == line.size()) break;
            std::size_t used = 0;
            const auto value = platform::ParseDouble(line.substr(at), platform::DecimalMark::Point, &used);
            // A token that does not start as a number ends the row; with fewer than two numbers
            // read, that is an error.
            if (!value || used == 0) break;
            v[count++] = *value;
            at += used;
            if (at < line.size() && !IsSeparator(line[at])) {
                count = -1;
                break;
            }
        }
        if (count < 2) {
            error = "line " + std::to_string(lineNo) + ": expected frequency, ohms and degrees";
            return false;
        }
        if (count == 3) ++withPhase;
        // Each frequency must exceed the one before: 10, 20, 20 fails on the third line.
        if (!(v[0] > 0) || !std::isfinite(v[0]) || (!c.frequency.empty() && !(v[0] > c.frequency.back()))) {
            error = "line " + std::to_string(lineNo) + ": frequencies must be positive and rising";
            return false;
        }
        // v[2] stays 0 on a line with two numbers, so the finite check passes for it.
        if (!(v[1] >= 0) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            error = "line " + std::to_string(lineNo) + ": impedance must be a finite value of at least 0";
            return false;
        }
        c.frequency.push_back(v[0]);
        c.magnitude.push_back(v[1]);
        // Degrees become radians: 90 gives pi/2.
        c.phase.push_back(v[2] * std::numbers::pi / 180.0);
    }
    // Phase must be on every line or on none: 5 lines of which 3 carry a phase are refused.
    if (withPhase != 0 && withPhase != static_cast<int>(c.Size())) {
        error = "some lines have no phase column";
        return false;
    }
    if (c.Size() < 3) {
        error = "fewer than three points";
        return false;
    }
    out = std::move(c);
    return true;
}

bool ReadImpedanceTable(const std::filesystem::path& path, ImpedanceCurve& out, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "can't read " + path.string();
        return false;
    }
    if (size > kMaxTableBytes) {
        error = path.string() + " is too large for an impedance table";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // A short read leaves the stream failed, so a file that shrank after file_size was taken is
    // reported as unreadable.
    if (!in) {
        error = "can't read " + path.string();
        return false;
    }
    if (text.starts_with(curves::kSxzMagic) || text.starts_with(curves::kSxzMagicOld)) {
        // An impedance curve file of this program: its free-air curve.
        curves::ImpedanceSet set;
        if (curves::DecodeSxz(text, set) != curves::DecodeStatus::Ok) {
            error = path.string() + " is a damaged impedance curve file";
            return false;
        }
        // Only the free-air curve of the set is taken; the set's other data is dropped.
        ImpedanceCurve c;
        c.frequency.assign(set.frequency.begin(), set.frequency.end());
        c.magnitude.assign(set.magnitude.begin(), set.magnitude.end());
        c.phase.assign(set.phase.begin(), set.phase.end());
        if (!c.IsValid()) {
            error = path.string() + " holds no usable impedance curve";
            return false;
        }
        out = std::move(c);
        return true;
    }
    // When this parse fails, `error` keeps its message, which is reported with the path if the
    // importer fails too.
    if (ParseImpedanceTable(text, out, error)) return true;
    // Every other format the importer reads: headed tables, decimal commas,
    // MLSSA and older measurement files. Tables without a header are taken
    // as impedance curves.
    curves::FixedImportHost host(curves::import_kind::kImpedance);
    curves::YImportCurve imported;
    // The importer must both succeed and report that it found an impedance curve.
    if (imported.ImportBytes(text, path, &host) && (imported.kinds & curves::import_kind::kImpedance)) {
        ImpedanceCurve c;
        c.frequency.assign(imported.frequency.begin(), imported.frequency.end());
        c.magnitude.assign(imported.impedance.begin(), imported.impedance.end());
        c.phase.assign(imported.impedancePhase.begin(), imported.impedancePhase.end());
        if (c.IsValid()) {
            out = std::move(c);
            return true;
        }
    }
    error = path.string() + ": " + error;
    return false;
}

}  // namespace sonbex::postprocessing
