/*
 * Builds the status-bar readout strings for the graph cursors, each made of a label, a value and a
 * unit. The number of decimals or the unit prefix is chosen from the size of the value. All
 * numbers go through Fixed, so a value that rounds to zero never shows a minus sign.
 */
#include "Sonbex/Views/GraphReadouts.h"

#include "Platform/NumberText.h"

#include <cmath>
#include <numbers>

namespace sonbex::views {

namespace {

// Fixed-point text without a minus sign on a value that rounds to zero.
std::string Fixed(double v, int decimals) {
    std::string s = platform::FormatFixed(v, decimals);
    // "-0.00" holds only '-', '0' and '.', so its sign is removed; "-0.01" keeps it because of the
    // '1'.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

}  // namespace

std::string FrequencyReadout(double hz) {
    // For example, 56.789 Hz reads "F: 56.79 Hz", 250 Hz gets one decimal, and 1000 Hz and above
    // get none.
    const int d = hz < 100.0 ? 2 : hz < 1000.0 ? 1 : 0;
    return "F: " + Fixed(hz, d) + " Hz";
}

std::string MagnitudeReadout(double dB) { return "Mag: " + Fixed(dB, 2) + " dB"; }

std::string PhaseReadout(double degrees) {
    return "Ph: " + Fixed(degrees, std::fabs(degrees) >= 0.1 ? 1 : 2) + " deg";
}

std::string GroupDelayReadout(double seconds, bool asDistance, double speedOfSound) {
    const double ms = seconds * 1000.0;
    // Milliseconds times m/s gives millimetres: 1 ms at 343.3 m/s reads "343.3 mm".
    if (asDistance) return "GD: " + Fixed(ms * speedOfSound, 1) + " mm";
    if (std::fabs(ms) >= 0.01) return "GD: " + Fixed(ms, 2) + " ms";
    // A delay under 0.01 ms switches to microseconds, so 0.004 ms reads "4.00 us". A value that
    // still rounds to zero reads "0.00 ms".
    const std::string us = Fixed(ms * 1000.0, 2);
    return us == "0.00" ? "GD: 0.00 ms" : "GD: " + us + " us";
}

std::string DistortionReadout(const std::string& name, double value, bool percent) {
    if (percent) return name + ": " + Fixed(value, 4) + "%";
    return name + ": " + Fixed(value, 1) + " dB";
}

std::string ImpedanceReadout(const std::string& suffix, double ohms) {
    return "Z" + suffix + ": " + Fixed(ohms, 2) + " Ohms";
}

std::string ImpedancePhaseReadout(const std::string& suffix, double degrees) {
    return "Ph" + suffix + ": " + Fixed(degrees, 1) + " deg";
}

std::string ElementReadout(double ohms, double phaseRadians, double hz) {
    const double deg = phaseRadians * 180.0 / std::numbers::pi;
    // The negated comparisons also reject NaN. A phase within 0.2 degrees of zero gives no element
    // reading.
    if (!(std::fabs(deg) > 0.2) || !(hz > 0.0) || !std::isfinite(ohms)) return {};
    const double x = ohms * std::sin(phaseRadians);
    const double w = 2.0 * std::numbers::pi * hz;
    const bool inductive = deg > 0.0;
    // The reactance is X = |Z| sin(phase). For example, 100 Ohms at 90 degrees and 1 kHz gives X =
    // 100 and L = 100/6283.2 = 0.0159 H, which reads "L: 15.9155 mH". For a negative phase X is
    // negative, so -1/(Xw) gives a positive capacitance.
    const double v = inductive ? x / w : -1.0 / (x * w);
    if (!std::isfinite(v)) return {};
    const std::string n = inductive ? "L: " : "C: ";
    const char u = inductive ? 'H' : 'F';
    const double a = std::fabs(v);
    // Each prefix from a tenth of its unit on, so 0.6366 mH reads in mH.
    if (a >= 0.1) return n + Fixed(v, 5) + " " + u;
    if (a >= 1e-4) return n + Fixed(v * 1e3, 4) + " m" + u;
    if (a >= 1e-7) return n + Fixed(v * 1e6, 3) + " u" + u;
    if (a >= 1e-10) return n + Fixed(v * 1e9, 2) + " n" + u;
    return n + Fixed(v * 1e12, 1) + " p" + u;
}

std::string RealReadout(double v) { return "Re: " + Fixed(v, 4); }
std::string ImagReadout(double v) { return "Im: " + Fixed(v, 4); }
std::string IndexReadout(int oneBased) { return "Index: " + std::to_string(oneBased); }

std::string TimeReadout(const std::string& name, double seconds) {
    // From half a second up the reading is in seconds; below that it is in milliseconds, so 0.25 s
    // reads "250.00 ms".
    if (std::fabs(seconds) >= 0.5) return name + ": " + Fixed(seconds, 2) + " s";
    return name + ": " + Fixed(seconds * 1000.0, 2) + " ms";
}

std::string SampleReadout(double value, const std::string& unit) {
    return "M: " + Fixed(value, 3) + " " + unit;
}

}  // namespace sonbex::views
