/*
 * Builds the text and wave exports as in-memory strings. Each encoder returns none rather than a
 * partial result when the axis is empty or a curve's length differs from it. The text encoders
 * share FormatFrequency, FormatColumn and FormatFixed for their numbers and turn stored radians
 * into degrees and seconds into milliseconds on the way out. ImpulseWave has the wave header
 * written into a memory stream and appends the samples itself. LimitsFileMatchesAxis reads a
 * limits file back and compares its frequencies with an axis at the same printed precision.
 */
#include "Sonbex/Curves/Export.h"

#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "YLib/YMath.h"
#include "YLib/YText.h"
#include "YWave/YWaveFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sonbex::curves {

namespace {

// 180 / pi, which turns stored radians into the degrees every text writes.
constexpr double kRadToDeg = 57.29577951308232;

void Append(std::string& out, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) out.append(p);
}

// The value in display units of a stored curve of `kind`.
double Display(CurveKind kind, double v) {
    // Phase goes from radians to degrees and group delay from seconds to milliseconds, so 0.0025 s
    // prints as 2.5; magnitude and distortion pass through unchanged.
    if (IsPhaseFamily(kind)) return v * kRadToDeg;
    if (IsGroupDelayFamily(kind)) return v * 1000.0;
    return v;
}

// Each name starts with a tab, so the names can be appended straight after the "Freq (Hz)" header
// cell.
const char* ColumnName(CurveKind kind) {
    switch (kind) {
        case CurveKind::Magnitude:
            return "\tMag (dB)";
        case CurveKind::Phase:
            return "\tPhase (deg)";
        case CurveKind::MinPhase:
            return "\tMinimum Phase (deg)";
        case CurveKind::ExcessPhase:
            return "\tExcess Phase (deg)";
        case CurveKind::GroupDelay:
            return "\tGroup-Delay (ms)";
        case CurveKind::MinGroupDelay:
            return "\tMinimum Group-Delay (ms)";
        case CurveKind::ExcessGroupDelay:
            return "\tExcess Group-Delay (ms)";
        case CurveKind::Thd:
            return "\tTHD (%)";
        case CurveKind::ThdN:
            return "\tTHD+N (%)";
        case CurveKind::H2:
            return "\tH2 (%)";
        case CurveKind::H3:
            return "\tH3 (%)";
        case CurveKind::H4:
            return "\tH4 (%)";
        case CurveKind::H5:
            return "\tH5 (%)";
    }
    return "";
}

bool SameLength(const YDoubleVec& a, const YDoubleVec& b) { return a.Size() == b.Size(); }

std::optional<std::string> ImpedanceLines(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p) {
    // Magnitude and phase must each match the axis point for point, or nothing is written.
    if (f.Empty() || !SameLength(f, m) || !SameLength(f, p)) return std::nullopt;
    std::string out = "Freq     Ohm         Deg\r\n";
    out.reserve(static_cast<std::size_t>(f.Size()) * 36 + 32);
    for (int i = 0; i < f.Size(); ++i)
        Append(out, {FormatFrequency(f[i]), "  ", FormatColumn(m[i], false), "  ",
                     FormatColumn(p[i] * kRadToDeg), "\r\n"});
    return out;
}

}  // namespace

std::optional<std::string> FrequencyResponseText(const YFreqGraphCurve& set, PhaseVariant variant) {
    const YDoubleVec& f = set.Frequency();
    const YCurve* mag = set.FindCurve(CurveKind::Magnitude, true);
    if (f.Empty() || !mag || !SameLength(f, mag->values)) return std::nullopt;
    const YCurve* ph = nullptr;
    // Minimum and Excess look for their own curve first; Measured goes straight to the measured
    // phase below.
    if (variant != PhaseVariant::None) {
        if (variant == PhaseVariant::Minimum) ph = set.FindCurve(CurveKind::MinPhase, true);
        if (variant == PhaseVariant::Excess) ph = set.FindCurve(CurveKind::ExcessPhase, true);
        // Falls back to the measured phase. If that is missing too, the whole export fails rather
        // than writing magnitude only.
        if (!ph) ph = set.FindCurve(CurveKind::Phase, true);
        if (!ph || !SameLength(f, ph->values)) return std::nullopt;
    }
    std::string out = ph ? "Freq      dB         Phase\r\n" : "Freq      dB\r\n";
    out.reserve(static_cast<std::size_t>(f.Size()) * 36 + 32);
    for (int i = 0; i < f.Size(); ++i) {
        Append(out, {FormatFrequency(f[i]), "  ", FormatColumn(mag->values[i])});
        if (ph) Append(out, {"  ", FormatColumn(ph->values[i] * kRadToDeg)});
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> AllColumnsText(const YFreqGraphCurve& set) {
    const YDoubleVec& f = set.Frequency();
    if (f.Empty()) return std::nullopt;
    std::vector<const YCurve*> curves;
    // Columns follow the kAllCurveKinds order. A single present curve of the wrong length cancels
    // the whole table, not just its column.
    for (CurveKind k : kAllCurveKinds)
        if (const YCurve* c = set.FindCurve(k, true)) {
            if (!SameLength(f, c->values)) return std::nullopt;
            curves.push_back(c);
        }
    std::string out = "Freq (Hz)";
    for (const YCurve* c : curves) out += ColumnName(c->kind);
    out.reserve(static_cast<std::size_t>(f.Size()) * (12 + 14 * curves.size()) + 64);
    for (int i = 0; i < f.Size(); ++i) {
        // Each row opens with the line break, so the first row closes the header line and the
        // final CR LF below closes the last row.
        Append(out, {"\r\n", FormatFrequency(f[i])});
        // Distortion percentages keep 6 decimals; every other column keeps 4.
        for (const YCurve* c : curves)
            Append(out,
                   {"\t", FormatFixed(Display(c->kind, c->values[i]), IsDistortionFamily(c->kind) ? 6 : 4)});
    }
    out += "\r\n";
    return out;
}

std::optional<std::string> SweepTableText(const YDoubleVec& frequency) {
    if (frequency.Empty()) return std::nullopt;
    std::string out = "Frequency Sweep Table\r\n";
    for (double f : frequency) Append(out, {FormatFrequency(f), "\r\n"});
    return out;
}

std::optional<std::string> ImpedanceText(const ImpedanceSet& set, bool loaded) {
    // Asking for the loaded curve of a set that has none gives none, instead of falling back to
    // the free-air curve.
    if (loaded && !set.hasLoaded) return std::nullopt;
    return loaded ? ImpedanceLines(set.frequency, set.loadedMagnitude, set.loadedPhase)
                  : ImpedanceLines(set.frequency, set.magnitude, set.phase);
}

std::optional<std::string> ImpedanceLimitsText(const ImpedanceSet& set) {
    const YDoubleVec &f = set.frequency, &m = set.magnitude, &p = set.phase;
    if (f.Empty() || !SameLength(f, m) || !SameLength(f, p)) return std::nullopt;
    // Tab-separated columns at 4 fixed decimals, the same layout as the all-columns limits table,
    // always from the free-air curves.
    std::string out = "Freq (Hz)\tMag (Ohms)\tPhase (deg)\r\n";
    for (int i = 0; i < f.Size(); ++i)
        Append(out, {FormatFrequency(f[i]), "\t", FormatFixed(m[i], 4), "\t",
                     FormatFixed(p[i] * kRadToDeg, 4), "\r\n"});
    return out;
}

std::pair<std::filesystem::path, std::filesystem::path> BothImpedanceNames(const std::filesystem::path& path,
                                                                           bool deltaMass, double added) {
    const std::string name = path.filename().string();
    // The split uses only the file-name part, so dots in directory names are ignored; a name
    // without a dot gets no extension back.
    const std::size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    // Stored kg or cubic metres times 1000 give grams or litres. With deltaMass and added 0.0125,
    // "drv.sxz" becomes "drv (Ma=0g).sxz" and "drv (Ma=12.5g).sxz".
    const std::string value = FormatFixed(added * 1000.0, 1);
    const std::string first = base + (deltaMass ? " (Ma=0g)" : " (Vt=0l)") + ext;
    const std::string second = base + (deltaMass ? " (Ma=" + value + "g)" : " (Vt=" + value + "l)") + ext;
    return {path.parent_path() / first, path.parent_path() / second};
}

std::pair<std::filesystem::path, std::filesystem::path> BothImpedanceNames(const std::filesystem::path& path,
                                                                           const ImpedanceSet& set) {
    double added = 0.0;
    // memcpy reads the 8 bytes at offset 520 as a double whatever their alignment; a NaN or
    // infinity there becomes 0.
    std::memcpy(&added, set.thieleSmall.data() + 520, sizeof added);
    if (!std::isfinite(added)) added = 0.0;
    // Any byte other than 1 at offset 512 selects the test-volume names.
    return BothImpedanceNames(path, set.thieleSmall[512] == 1, added);
}

std::filesystem::path WithTextExtension(const std::filesystem::path& path) {
    // Any dot counts, so "data.v2" is left as it is.
    if (path.filename().string().find('.') != std::string::npos) return path;
    std::filesystem::path p = path;
    p += ".txt";
    return p;
}

std::optional<std::string> ImpulseText(const YDoubleVec& samples, double sampleRate, bool pascal) {
    if (samples.Empty() || !(sampleRate > 0.0) || !std::isfinite(sampleRate)) return std::nullopt;
    std::string out = pascal ? "Time[ms]    Level[Pa]\r\n" : "Time[ms]    Level[V]\r\n";
    out.reserve(static_cast<std::size_t>(samples.Size()) * 26 + 32);
    // Milliseconds per sample, e.g. about 0.0208 ms at 48000 Hz. The time is summed step by step
    // rather than computed from the index.
    const double step = 1000.0 / sampleRate;
    const double scale = pascal ? kVoltPerPascal : 1.0;
    double t = 0.0;
    for (double x : samples) {
        Append(out, {FormatFixed(t, 8), "  ", FormatFixed(x * scale, 8), "\r\n"});
        t += step;
    }
    return out;
}

std::optional<std::string> ImpulseWave(const YDoubleVec& samples, double sampleRate, int bits) {
    if (bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    const long rate = std::lround(sampleRate);
    // Rates below 1 Hz or at or above 2^32 are refused, and the negated comparisons also refuse a
    // NaN rate.
    if (samples.Empty() || !(sampleRate >= 1.0) || !(sampleRate < 4294967295.0)) return std::nullopt;
    const std::size_t bytesPer = static_cast<std::size_t>(bits / 8);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(samples.Size()) * bytesPer;
    // Leaves room below the 32-bit limit for the RIFF size, which adds the header and the pad byte
    // to the data size.
    if (dataBytes > 0xFFFFFF00u) return std::nullopt;
    const YWaveFormat format = YWaveFormat::Pcm(bits, 1, static_cast<int>(rate), false);

    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream, a POSIX call, collects what YWriteWaveHeader writes. Buffer and size are
    // valid only after fclose, which is why the copy comes after it.
    std::FILE* mem = open_memstream(&buffer, &size);
    if (!mem) return std::nullopt;
    const std::size_t header = YWriteWaveHeader(mem, format, static_cast<std::uint32_t>(dataBytes));
    std::fclose(mem);
    std::string out(buffer ? buffer : "", buffer ? size : 0);
    std::free(buffer);
    // The length the header writer reports must equal the bytes it actually produced.
    if (header == 0 || out.size() != header) return std::nullopt;

    double peak = 0.0;
    for (double x : samples)
        if (std::isfinite(x)) peak = std::max(peak, std::abs(x));
    const double full = bits == 16 ? 32767.0 : 2147483647.0;
    // Maps the peak to full scale: a peak of 0.5 at 16 bits gives a gain of 65534, so a sample of
    // -0.5 becomes -32767. Non-finite samples take no part in the peak and are written as 0.
    const double gain = peak > 0.0 ? full / peak : 0.0;  // all zero: silence
    out.reserve(out.size() + dataBytes + 1);
    for (double x : samples) {
        const double scaled = std::isfinite(x) ? x * gain : 0.0;
        // Clamping before rounding keeps the later cast to 16 or 32 bits in range.
        const long long v = std::llround(std::clamp(scaled, -full, full));
        if (bits == 16) {
            const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
            out += static_cast<char>(s & 0xFF);
            out += static_cast<char>(s >> 8);
        } else {
            // For 24 bits the value is scaled to the 32-bit range and its lowest byte is dropped,
            // leaving the upper three; 32 bits writes all four. Bytes go out little-endian.
            const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
            if (bits == 32) out += static_cast<char>(u & 0xFF);
            out += static_cast<char>((u >> 8) & 0xFF);
            out += static_cast<char>((u >> 16) & 0xFF);
            out += static_cast<char>((u >> 24) & 0xFF);
        }
    }
    // Only 24-bit data with an odd sample count has an odd size, and RIFF chunks are padded to an
    // even length.
    if (dataBytes % 2) out += '\0';  // the data chunk's pad byte
    return out;
}

std::optional<std::string> PolarText(const PolarSet& set, std::string_view method) {
    const YDoubleVec& f = set.frequency;
    const int n = set.angles.Size();
    // There must be one magnitude curve and one phase curve per angle, each as long as the axis.
    if (f.Empty() || n == 0 || static_cast<int>(set.magnitude.size()) != n ||
        static_cast<int>(set.phase.size()) != n)
        return std::nullopt;
    for (int k = 0; k < n; ++k)
        if (!SameLength(f, set.magnitude[k]) || !SameLength(f, set.phase[k])) return std::nullopt;
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const AcquireDate& d = set.header.acquired;
    // A month outside 1 to 12 prints as Jan.
    const char* month = d.month >= 1 && d.month <= 12 ? kMonths[d.month - 1] : "Jan";
    char date[96];
    // Uses a 12-hour clock from the stored hour, so 15:07:09 prints as "03:07.09 pm".
    std::snprintf(date, sizeof date, "%s %u %u  %02u:%02u.%02u %s", month, unsigned(d.day), unsigned(d.year),
                  unsigned(d.hour > 12 ? d.hour - 12 : d.hour), unsigned(d.minute), unsigned(d.second),
                  d.hour > 12 ? "pm" : "am");
    std::string out = "Sonbex 3 Polar-Plot File v1.0\r\n\r\n";
    Append(out, {"Acquire method:      \t", method.empty() ? std::string_view("<Unknown>") : method, "\r\n"});
    Append(out, {"Acquire date:        \t", date, "\r\n"});
    Append(out, {"Number of angles:    \t", std::to_string(n), "\r\n"});
    Append(out, {"Number of frequencys:\t", std::to_string(f.Size()), "\r\n"});
    for (int k = 0; k < n; ++k) {
        Append(out, {"\r\nAngle ", std::to_string(k + 1), ":\t", FormatFixed(set.angles[k], 2), " deg\r\n"});
        out += "\r\nFreq     dB          deg\r\n";
        for (int i = 0; i < f.Size(); ++i)
            Append(out, {FormatFrequency(f[i]), "  ", FormatColumn(set.magnitude[k][i]), "  ",
                         FormatColumn(set.phase[k][i] * kRadToDeg), "\r\n"});
    }
    out += "; EOF\r\n";
    return out;
}

bool ExportToFile(const std::filesystem::path& path, std::string_view bytes) {
    return SaveWholeFile(path, bytes);
}

bool PrintedFrequencyMatches(double printed, double axis) {
    // FrequencyPrecision gives the decimals printed for this axis value. The tolerance is half a
    // unit of the last of them, widened by 1e-9 so that a value exactly halfway survives
    // floating-point error. With one decimal, 1234.6 matches 1234.56, being off by 0.04, which is
    // within 0.05.
    const double unit = std::pow(10.0, -FrequencyPrecision(axis));
    return std::abs(printed - axis) <= 0.5 * unit * (1.0 + 1e-9);
}

bool LimitsFileMatchesAxis(std::string_view text, const YDoubleVec& axis) {
    int i = 0;
    bool header = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The first line is taken as the header and skipped, whatever it holds.
        if (header) {
            header = false;
            continue;
        }
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        if (line.empty()) continue;
        std::size_t used = 0;
        const double f = ParseNumber(line, &used);
        // Lines that do not start with a number are skipped without being counted.
        if (used == 0) continue;
        // A frequency beyond the last axis point, or one off by more than half its printed unit,
        // fails at once.
        if (i >= axis.Size() || !PrintedFrequencyMatches(f, axis[i])) return false;
        ++i;
    }
    // Fewer frequencies than axis points also fails; an empty file matches only an empty axis.
    return i == axis.Size();
}

}  // namespace sonbex::curves
