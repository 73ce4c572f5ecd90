#pragma once
// The scale rules every graph shares: the automatic level range in dB with a
// pleasant number of divisions, the range of positive quantities (impedance
// magnitudes), the top of a level scale of a given range, the rounding of an
// amplitude range to whole steps, the square scale of the Nyquist plot and the
// bottom of the impulse window's level views.
//
// Every rule is a closed form: it terminates and gives a finite, usable range
// for any input, NaN, infinities and 1e300 included.
// Pure functions: safe from any thread.

namespace sonbex::views {

struct LevelSpan {
    double span = 50.0;  // dB
    int divisions = 10;
};

struct LevelTop {
    double top = 0.0;
    int divisions = 10;
};

struct ValueRange {
    double lo = 0.0;
    double hi = 1.0;
    double step = 0.1;  // the grid step the range was rounded to
};

struct NyquistScale {
    double realStart = 0.0;  // left edge (ohms)
    double imagStart = 0.0;  // bottom edge (ohms)
    double span = 1.0;       // the same on both axes
    double step = 0.5;       // grid step
    int divisions = 2;
};

class CalcScale {
public:
    // Levels in dB: the smallest span of the 8-, 10- and 12-division families
    // above 1.05 x (vmax - vmin). Non-finite extremes give 50 dB in 10.
    static LevelSpan DbSpan(double vmin, double vmax);

    // Positive quantities: the nice numbers 1, 2, 5 x 10^k (from 1e-8). The
    // top is the first not below 1.1 x vmax, the bottom the one before the
    // first not below vmin / 1.1.
    static ValueRange PositiveRange(double vmin, double vmax);

    // The top of a level scale of range r (dB) for data whose maximum is vmax.
    static LevelTop TopOfRange(double r, double vmax);

    // The top of an automatic range: TopOfRange, moved so that the data
    // [vmin, vmax] lies inside [top - r, top] when the plain rule would leave
    // it outside (a constant or narrow trace is centred).
    static LevelTop TopForData(double r, double vmin, double vmax);

    // An amplitude range rounded to whole steps (impulse, box and crossover
    // graphs). A width of 1e-8 or less (or a non-finite bound) gives -1e-8 .. 1e-8.
    static ValueRange AmplitudeRange(double lo, double hi);

    // The square scale of the Nyquist plot for the extremes of the real and
    // imaginary parts. The curve always lies inside the scale.
    static NyquistScale Nyquist(double rmin, double rmax, double imin, double imax);

    // The bottom of a level view of the impulse window: the first of -40,
    // -60 ... -160 dB below `minimum`; -160 for anything lower or non-finite.
    static double LevelViewBottom(double minimum);
};

}  // namespace sonbex::views
