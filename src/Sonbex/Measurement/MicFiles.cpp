/*
 * Reads microphone calibration text into a MicResponse, writes a response back as .DAT text, and
 * relates the sample rate to the highest measured frequency. ParseMicText parses line by line and
 * hands each line that does not begin with a number to SensitivityOfLine. ReadMicFile adds a size
 * limit and records the file name. FormatMicDat and WriteMicDat go the other way.
 */
#include "Sonbex/Measurement/MicFiles.h"

#include "Platform/AtomicFile.h"
#include "Platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace sonbex::measurement {

namespace {

constexpr double kDegPerRad = 57.29577951308232;

std::string Lower(std::string_view s) {
    std::string r(s);
    // tolower needs a value that is not negative, hence the unsigned char parameter.
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return r;
}

// "sensitivity" then '=' or ':' then a number with an optional unit: mV/Pa
// (the default when none is given and the number is above 1), else V/Pa.
bool SensitivityOfLine(std::string_view line, double& volts) {
    // Lower-casing lets "Sensitivity" and "MV/PA" match whatever their case.
    const std::string low = Lower(line);
    const auto at = low.find("sensitivity");
    if (at == std::string::npos) return false;
    auto pos = low.find_first_of("=:", at);
    if (pos == std::string::npos) return false;
    ++pos;
    std::size_t used = 0;
    const auto v =
        platform::ParseDouble(std::string_view(low).substr(pos), platform::DecimalMark::Point, &used);
    if (!v || !(*v > 0) || !std::isfinite(*v)) return false;
    const std::string rest = low.substr(pos + used);
    const auto unit = rest.find_first_not_of(" \t");
    // "= 12.5 mV/Pa" gives 0.0125 V; "= 20" with no unit counts as mV and gives 0.02 V; "= 0.5
    // V/Pa" stays 0.5 V.
    const bool milli = unit != std::string::npos ? rest[unit] == 'm' : *v > 1.0;
    volts = milli ? *v / 1000.0 : *v;
    return true;
}

}  // namespace

bool ParseMicText(std::string_view text, MicResponse& out) {
    struct Point {
        double f, m, p;
    };
    std::vector<Point> points;
    double sensitivity = 0.0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        // Every separator becomes a blank, and the CR of a CR LF line end is removed the same way.
        for (char& c : line)
            if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
        std::size_t used = 0;
        const auto f = platform::ParseDouble(line, platform::DecimalMark::Point, &used);
        if (!f) {
            // Only the first line that yields a positive sensitivity counts.
            if (!(sensitivity > 0)) SensitivityOfLine(line, sensitivity);
            continue;
        }
        std::size_t used2 = 0;
        const auto m =
            platform::ParseDouble(std::string_view(line).substr(used), platform::DecimalMark::Point, &used2);
        // A line with a frequency but no magnitude after it is not a point.
        if (!m) continue;
        const auto p = platform::ParseDouble(std::string_view(line).substr(used + used2));
        // A point of no usable frequency cannot be placed on the axis.
        if (!(*f > 0) || !std::isfinite(*f) || !std::isfinite(*m)) continue;
        // A missing phase counts as 0; phase is stored in radians.
        const double deg = p && std::isfinite(*p) ? *p : 0.0;
        points.push_back({*f, *m, deg / kDegPerRad});
    }
    if (points.empty()) return false;
    // stable_sort keeps file order among equal frequencies, so the loop below keeps the earliest
    // one: "100 1.5" followed by "100 2" keeps 1.5 dB.
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.f < b.f; });
    MicResponse r;
    for (const Point& p : points) {
        if (!r.frequency.empty() && r.frequency.back() == p.f) continue;  // the first of equal frequencies
        r.frequency.push_back(p.f);
        r.magnitude.push_back(p.m);
        r.phase.push_back(p.p);
        r.phaseDeg.push_back(p.p * kDegPerRad);
    }
    r.sensitivity = sensitivity;
    // out is replaced only on success, so a text without points leaves it as it was.
    out = std::move(r);
    return true;
}

bool ReadMicFile(const std::filesystem::path& file, MicResponse& out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The size is checked before the buffer is allocated, so an oversized file is never read; a
    // failure to get the size also returns false.
    if (ec || size > kMaxMicFileBytes) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!in) return false;
    if (!ParseMicText(bytes, out)) return false;
    // Set only after a successful parse.
    out.fileName = file.string();
    return true;
}

std::string FormatMicDat(const MicResponse& r) {
    std::string s;
    // C-locale numbers whatever locale the program runs in.
    using platform::FormatFixed;
    s += "\" Mic correction data: Ref Sensitivity = " + FormatFixed(r.sensitivity * 1000.0, 2) +
         " MV/PA \"\r\n";
    for (std::size_t i = 0; i < r.frequency.size(); ++i) {
        const double f = r.frequency[i];
        // A point at 50 Hz prints with 4 decimals, 1500 Hz with 2 and 20000 Hz with 1.
        const int decimals = f < 100 ? 4 : f < 1000 ? 3 : f < 10000 ? 2 : 1;
        // Missing magnitude or phase entries print as 0.
        const double deg = i < r.phase.size() ? r.phase[i] * kDegPerRad : 0.0;
        s += FormatFixed(f, decimals) + "  " + FormatFixed(i < r.magnitude.size() ? r.magnitude[i] : 0.0, 3) +
             "  " + FormatFixed(deg, 2) + "\r\n";
    }
    return s;
}

bool WriteMicDat(const std::filesystem::path& file, const MicResponse& response) {
    return platform::WriteFileAtomically(file, FormatMicDat(response));
}

// A rate of 48000 Hz gives round(23950.08) = 23950 Hz.
double HighestMeasuredFrequency(double sampleRate) { return std::round(0.49896 * sampleRate); }

// A frequency of 20000 Hz gives ceil(40083.37...) = 40084 Hz.
double RequiredSampleRate(double highestFrequency) {
    return std::ceil(highestFrequency * 2.0041686708353375);
}

}  // namespace sonbex::measurement
