#pragma once
// The passes of a polar measurement: the angle of the first pass and how
// many passes of `step` degrees the run makes. The run (its prompts) and the
// analyzer (its angles) both take them from here, so they always agree.
// Pure functions: safe from any thread.

namespace sonbex::measurement {

struct PolarPlan {
    double start = 0.0;  // degrees
    double step = 0.0;
    int count = 1;
    double Angle(int pass) const { return pass * step + start; }
    bool operator==(const PolarPlan&) const = default;
};

// Symmetric (-90 .. +90): the first multiple of the step above 90, rounded
// to two decimals and taken back one step when still above 90, gives the
// first angle -a; the passes are the values 0, s, 2s ... up to 180 (90 with
// mirror-half). Otherwise from 0, the values below 359.999 (179.999 with
// mirror-half). A step that is not above 0 (or above 360) gives one pass at 0.
PolarPlan MakePolarPlan(double step, bool symmetric, bool mirrorHalf);

}  // namespace sonbex::measurement
