/*
 * Derives the polar passes: the symmetric start angle from the step, then the pass count by
 * stepping from 0 up to the limit.
 */
#include "Sonbex/Measurement/PolarPlan.h"

#include <cmath>

namespace sonbex::measurement {

PolarPlan MakePolarPlan(double s, bool symmetric, bool mirrorHalf) {
    PolarPlan plan;
    if (!(s > 0.0) || s > 360.0) return plan;
    plan.step = s;
    int count = 0;
    if (symmetric) {
        double a = 0.0;
        while (a <= 90.0) a += s;
        // Example s=15: a reaches 105, falls back to 90, so start is -90; 0..180 gives 13 passes,
        // 7 with mirror-half.
        a = std::round(a * 100.0) / 100.0;
        if (a > 90.0) a -= s;
        plan.start = -a;
        const double limit = mirrorHalf ? 90.0 : 180.0;
        for (double v = 0.0; v <= limit; v += s) ++count;
    } else {
        const double limit = mirrorHalf ? 179.999 : 359.999;
        for (double v = 0.0; v < limit; v += s) ++count;
    }
    plan.count = count > 0 ? count : 1;
    return plan;
}

}  // namespace sonbex::measurement
