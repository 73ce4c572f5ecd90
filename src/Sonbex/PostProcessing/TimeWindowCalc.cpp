#include "Sonbex/PostProcessing/TimeWindowCalc.h"

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

namespace {

// A square root that stays positive: below 1e-87 it gives about 2e-38, so
// the values derived from it stay finite.
double Root(double x) { return x < 1e-87 ? 2e-38 : std::sqrt(x); }

double NotNegative(double x) { return std::isfinite(x) ? std::max(x, 0.0) : 0.0; }

}  // namespace

TimeWindowValues CalculateTimeWindow(TimeWindowValues v) {
    double d1 = NotNegative(v.d1), d2 = NotNegative(v.d2), d3 = NotNegative(v.d3);
    double tw = NotNegative(v.timeWindow), fs = NotNegative(v.startFrequency);
    if (tw == 0.0 && fs > 0.0) tw = 1.0 / fs;
    if (d1 > 0.0 && d2 > 0.0)
        d3 = 2.0 * Root((d1 / 2) * (d1 / 2) + d2 * d2);
    else if (d2 > 0.0 && d3 > 0.0)
        d1 = 2.0 * Root((d3 / 2) * (d3 / 2) - d2 * d2);
    if (d1 > 0.0) {
        if (d3 > 0.0)
            d2 = Root((d3 / 2) * (d3 / 2) - (d1 / 2) * (d1 / 2));
        else if (tw > 0.0) {
            // The reflection path of the wanted window, and where the surface must be for it.
            d3 = tw * kTimeWindowSpeedOfSound + d1;
            d2 = Root((d3 / 2) * (d3 / 2) - (d1 / 2) * (d1 / 2));
        }
    }
    if (d1 > 0.0 && d3 > 0.0) tw = (d3 - d1) * 0.0029154518950437317;
    fs = tw > 0.0 ? 1.0 / tw : 0.0;
    return {d1, d2, d3, tw, fs};
}

}  // namespace sonbex::postprocessing
