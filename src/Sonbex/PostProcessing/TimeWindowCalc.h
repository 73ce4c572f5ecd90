#pragma once
// The time window calculator: how microphone distance, the first
// reflection's path, the time window free of reflections and the lowest
// frequency that window resolves relate (c = 343 m/s).
//
// A plain value and a pure function: safe from any thread.

namespace sonbex::postprocessing {

inline constexpr double kTimeWindowSpeedOfSound = 343.0;

struct TimeWindowValues {
    double d1 = 1.0;              // microphone distance, m
    double d2 = 1.0;              // distance of the first reflecting surface from the axis, m
    double d3 = 0.0;              // total path of the first reflection, m
    double timeWindow = 0.0;      // seconds
    double startFrequency = 0.0;  // Hz
};

// Fills in what follows from what is given (negative entries count as 0):
// a time window from the start frequency, the reflection path from d1 and
// d2 (or d1 from d2 and d3), d2 from d1 and d3 (or d3 from the window), the
// window from the path difference, and the start frequency from the window.
TimeWindowValues CalculateTimeWindow(TimeWindowValues in);

}  // namespace sonbex::postprocessing
