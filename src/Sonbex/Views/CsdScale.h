#pragma once
// The scale shared by the waterfall and the sonogram of a CSD, the
// logarithmic frequency mapping they fit to the first slice, and the label
// and grid arithmetic of their axes. Pure functions and plain values.

#include "Sonbex/Curves/DataSets.h"

#include <string>
#include <vector>

namespace sonbex::views {

// The level scale: it runs from top - range (the bottom) to top, in
// `divisions` grid divisions.
struct CsdScale {
    double range = 50.0;  // dB
    double top = 0.0;     // dB
    int divisions = 10;
    double Bottom() const { return top - range; }
    bool operator==(const CsdScale&) const = default;
};

// The scale for the levels of all slices: `magnitudeRange` (dB) when it is not
// negative, else the span of the levels, limited to 0.01 .. 200 dB and
// rounded to 0.01 dB; the divisions by the whole range (1, 5, 10: 5; 2: 4;
// 20, 40, 80: 8; 60, 120: 12; 140: 14; 160: 16; else 10); the top the first
// multiple of the label step (0.5, 1, 5 or 10 dB by the range) counted from
// -1000 dB that is at least a division above the highest level.
CsdScale CsdRescale(const std::vector<curves::CsdSlice>& slices, double magnitudeRange);

// x = round(C ln(f / A)) - B over `span` device units, fitted so that fmin
// maps to 0 and fmax close to span.
class CsdLogScale {
public:
    void Fit(double fmin, double fmax, int span);
    int Map(double f) const;
    double A() const { return a_; }
    double C() const { return c_; }

private:
    double a_ = 1.0;
    double c_ = 1.0;
    int b_ = 0;
};

// "%.*f" with `decimals`, then trailing zeros and a trailing point removed.
std::string CsdNumberLabel(double v, int decimals);

// The frequencies m * 10^k (m = 1..9) from the first not below fmin to below
// fmax, and whether each carries a label (leading digit 1, 2 or 5).
struct CsdFreqLine {
    double frequency = 0.0;
    bool labelled = false;
    std::string label;  // "%d" below 1 kHz, "%dK" above
};
std::vector<CsdFreqLine> CsdFrequencyLines(double fmin, double fmax);

// The step of the time labels: 10 us times the smallest power of ten that
// puts labels at least `minDistance` device units apart on an axis of
// `axisLength` units showing `csdLength` seconds (or whose distance reaches
// `limit`).
double CsdTimeStep(double axisLength, double csdLength, double minDistance, double limit);

// The level matrix of a sonogram: nx = number of slices (columns in time
// order), ny = the points of slice 0 (row 0 the highest frequency); values
// below `bottom` and the missing low-frequency cells of shorter slices take
// `bottom`. Value (i, j) at i + nx * j.
std::vector<double> CsdLevelMatrix(const std::vector<curves::CsdSlice>& slices, double bottom, int& nx,
                                   int& ny);

}  // namespace sonbex::views
