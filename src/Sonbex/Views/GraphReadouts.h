#pragma once
// The texts of the cursor readouts in the status bar of the graph windows.
// Numbers are formatted independent of the user's locale.
// Pure functions: safe from any thread.

#include <string>

namespace sonbex::views {

// "F: %.*lf Hz": 2 decimals below 100 Hz, 1 below 1 kHz, 0 from there.
std::string FrequencyReadout(double hz);
// "Mag: %.2lf dB".
std::string MagnitudeReadout(double dB);
// "Ph: %.*lf deg": 1 decimal when |deg| >= 0.1, else 2.
std::string PhaseReadout(double degrees);
// Group delay (seconds): "GD: %.1lf mm" (x the speed of sound, m/s) in
// distance mode, else "GD: %.2lf ms" from 0.01 ms and "GD: %.2lf us" below.
// A negative zero reads as zero ("GD: 0.00 ms", "GD: 0.0 mm").
std::string GroupDelayReadout(double seconds, bool asDistance, double speedOfSound);
// "THD: %.4lf%%" in percent mode, else "THD: %.1lf dB" (the name as given).
std::string DistortionReadout(const std::string& name, double value, bool percent);

// The impedance readouts: "Z%s: %.2lf Ohms", "Ph%s: %.1lf deg".
std::string ImpedanceReadout(const std::string& suffix, double ohms);
std::string ImpedancePhaseReadout(const std::string& suffix, double degrees);
// The equivalent element of |Z| at phase phi (radians) and f: an inductance
// for phi above 0.2 degrees ("L: %.4lf mH" ...), a capacitance below -0.2
// degrees ("C: %.3lf uF" ...); empty otherwise. Each unit (H, mH, uH, nH,
// pH) is used from a tenth of it on: 8 ohm at +30 deg and 1 kHz reads
// "L: 0.6366 mH".
std::string ElementReadout(double ohms, double phaseRadians, double hz);
// "Re: %.4lf", "Im: %.4lf", "Index: %d".
std::string RealReadout(double v);
std::string ImagReadout(double v);
std::string IndexReadout(int oneBased);

// A time in seconds as "%.2lf s" from 0.5 s on and "%.2lf ms" below; `name`
// precedes it ("t: 250.00 ms").
std::string TimeReadout(const std::string& name, double seconds);
// "M: %.3lf %s".
std::string SampleReadout(double value, const std::string& unit);

}  // namespace sonbex::views
