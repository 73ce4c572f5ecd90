/*
 * Computes axis scales for graph views: the span and division count of a decibel axis, the bounds
 * of positive and amplitude axes, the top of a level axis, a square Nyquist grid and a level
 * view's floor. Every function is a static calculation on its arguments, and non-finite or huge
 * input yields a fixed default instead of failing. Spans are rounded up to "nice" numbers by
 * NextNice, which tries mantissa times power-of-ten values in the decades around its input.
 */
#include "Sonbex/Views/CalcScale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sonbex::views {

namespace {

constexpr double kHuge = 1e300;

// Values beyond ±1e300 are refused so that the sums and products below do not overflow to
// infinity.
bool Usable(double v) { return std::isfinite(v) && std::fabs(v) <= kHuge; }

// The smallest m x 10^k (m one of `mantissas`, ascending in [1, 10)) that is
// strictly above x (or not below x with `orEqual`) and not below `first`.
template <std::size_t N>
double NextNice(double x, const std::array<double, N>& mantissas, double first, bool orEqual) {
    if (!(x >= first)) return first;  // below the first member, NaN included
    const int k = static_cast<int>(std::floor(std::log10(x)));
    for (int e = k - 1; e <= k + 1; ++e) {
        const double decade = std::pow(10.0, e);
        for (double m : mantissas) {
            const double v = m * decade;
            if (v < first) continue;
            // The relative tolerance of 1e-12 keeps a rounding error in x from skipping an equal
            // value or returning one that differs only by rounding.
            if (orEqual ? v >= x * (1.0 - 1e-12) : v > x * (1.0 + 1e-12)) return v;
        }
    }
    return mantissas.front() * std::pow(10.0, k + 2);
}

constexpr std::array<double, 3> kNice{1.0, 2.0, 5.0};

}  // namespace

LevelSpan CalcScale::DbSpan(double vmin, double vmax) {
    if (!Usable(vmin) || !Usable(vmax)) return {};
    // The data span plus 5% is rounded up in three families, one each for 8, 10 and 12 divisions,
    // and the smallest result wins. Example: vmin 0 and vmax 30 give s 31.5 and the candidates 32,
    // 50 and 48, so the result is {32, 8}.
    const double s = 1.05 * std::fabs(vmax - vmin);
    if (!Usable(s)) return {};
    static constexpr std::array<double, 6> k8{1.6, 2.0, 3.2, 4.0, 6.4, 8.0};
    static constexpr std::array<double, 3> k12{1.2, 2.4, 4.8};
    const double s8 = NextNice(s, k8, 0.16, false);
    const double s10 = NextNice(s, kNice, 0.1, false);
    const double s12 = NextNice(s, k12, 0.12, false);
    // On a tie, 8 beats 12 and either beats 10, because 10 needs a strict win.
    if (s10 < s8 && s10 < s12) return {s10, 10};
    if (s8 < s12) return {s8, 8};
    return {s12, 12};
}

ValueRange CalcScale::PositiveRange(double vmin, double vmax) {
    if (!Usable(vmin) || !Usable(vmax) || vmax < vmin) return {0.5, 100.0, 0.0};
    // Example: vmin 30 and vmax 300 give a top of 500 (from 330) and an `above` of 50 (from 27.3),
    // so the bottom is 20. A vmin of 0 or below gives an `above` of 1e-8.
    const double top = NextNice(1.1 * vmax, kNice, 1e-8, true);
    const double above = NextNice(vmin / 1.1, kNice, 1e-8, true);
    // The nice number before `above`: 5 -> 2, 2 -> 1, 1 -> 0.5.
    const int k = static_cast<int>(std::floor(std::log10(above) + 1e-9));
    const double m = above / std::pow(10.0, k);
    double bottom;
    if (m < 1.5)
        bottom = 0.5 * above;
    else if (m < 3.5)
        bottom = above / 2.0;
    else
        bottom = above * 0.4;
    return {bottom, top, 0.0};
}

LevelTop CalcScale::TopOfRange(double r, double vmax) {
    if (!Usable(r) || r <= 0.0) r = 50.0;
    if (!Usable(vmax)) vmax = 0.0;
    int div;
    // The rounded range picks the division count, and unlisted ranges get 10. Clamping to 1e15
    // keeps llround within range.
    switch (static_cast<long long>(std::llround(std::min(r, 1e15)))) {
        case 1:
        case 5:
        case 10:
            div = 5;
            break;
        case 2:
            div = 4;
            break;
        case 20:
        case 40:
        case 80:
            div = 8;
            break;
        case 60:
        case 120:
            div = 12;
            break;
        case 140:
            div = 14;
            break;
        case 160:
            div = 16;
            break;
        default:
            div = 10;
            break;
    }
    const double s = r < 5.0 ? 0.5 : r < 50.0 ? 1.0 : r < 100.0 ? 5.0 : 10.0;
    const double want = vmax + r / div;
    // The top is the first multiple of s not below want. Example: r 50 and vmax 3 give div 10, s 5
    // and want 8, so the top is 10.
    double top = -1000.0 + std::ceil((want + 1000.0) / s - 1e-9) * s;
    // Wider ranges also put the top's integer part on a multiple of 5, or of 10 above 60. Example:
    // r 80 and vmax 3 give want 13, which the grid of 5 raises to 15 and the multiple of 10 raises
    // to 20.
    if (r > 10.0) {
        const double m = r > 60.0 ? 10.0 : 5.0;
        const double whole = std::trunc(top);
        if (std::fmod(whole, m) != 0.0) {
            // Raised in steps of 1 until the integer part is a multiple of m.
            top += std::ceil(whole / m) * m - whole;
        }
    }
    return {top, div};
}

LevelTop CalcScale::TopForData(double r, double vmin, double vmax) {
    LevelTop t = TopOfRange(r, vmax);
    if (!Usable(r) || r <= 0.0 || !Usable(vmin) || !Usable(vmax)) return t;
    // The plain top is kept when the whole data range [vmin, vmax] lies within [top - r, top].
    if (t.top - r <= vmin && t.top >= vmax) return t;
    // Centre the data in the range, on a whole division.
    const double step = r / t.divisions;
    const double mid = 0.5 * (vmin + vmax);
    // Example: r 50, 10 divisions and data from -110 to -60 give mid -85 and step 5, so the top is
    // -60.
    t.top = std::ceil((mid + 0.5 * r) / step - 1e-9) * step;
    return t;
}

ValueRange CalcScale::AmplitudeRange(double lo, double hi) {
    if (!Usable(lo) || !Usable(hi)) return {-1e-8, 1e-8, 1e-9};
    if (hi < lo) std::swap(lo, hi);
    const double w = hi - lo;
    static constexpr struct {
        double above, step;
    } kSteps[] = {{4000, 500},  {1000, 50},   {100, 5},     {10, 0.5},    {1, 0.05},
                  {0.1, 0.005}, {0.01, 5e-4}, {1e-3, 5e-5}, {1e-4, 5e-6}, {1e-5, 5e-7},
                  {1e-6, 5e-8}, {1e-7, 5e-9}, {1e-8, 5e-10}};
    double step = 0.0;
    // The first threshold below the width sets the step. Example: lo -3 and hi 7 give w 10, which
    // is not above 10, so the step is 0.05, newHi 7.05 and newLo -3.05.
    for (const auto& s : kSteps)
        if (w > s.above) {
            step = s.step;
            break;
        }
    // A width of at most 1e-8, including lo equal to hi, falls back to the fixed tiny range.
    if (step == 0.0) return {-1e-8, 1e-8, 1e-9};
    // Counting up from 0: the first multiple above hi (0 for a negative hi).
    const double newHi = std::max(0.0, (std::floor(hi / step + 1e-9) + 1.0) * step);
    // Counting down from there: the first multiple below lo.
    const double newLo = (std::ceil(lo / step - 1e-9) - 1.0) * step;
    return {newLo, newHi, step};
}

NyquistScale CalcScale::Nyquist(double rmin, double rmax, double imin, double imax) {
    if (!Usable(rmin) || !Usable(rmax) || !Usable(imin) || !Usable(imax) || rmax < rmin || imax < imin)
        return {0.0, -0.5, 1.0, 0.5, 2};
    // Both axes share one span and one step, taken from the wider of the real and imaginary
    // extents, so the grid stays square.
    const double d = std::max(rmax - rmin, imax - imin);
    const double g = d < 1.0 ? 0.25 : d < 2.0 ? 0.5 : d < 5.0 ? 1.0 : 5.0;
    double span = d < 1.0 ? 0.5 : d < 2.0 ? 1.0 : std::floor(std::ceil(d + 1.5 * g) / g) * g;
    // Each axis starts one step below the first grid value not below its
    // minimum, and the span grows until both curves' extents fit.
    const auto start = [g](double v) { return std::ceil(v / g - 1e-9) * g - g; };
    NyquistScale n;
    n.step = g;
    n.realStart = start(rmin);
    n.imagStart = start(imin);
    const auto need = [g](double lo, double hi) { return std::ceil((hi - lo) / g + 1.0 - 1e-9) * g; };
    span = std::max({span, need(n.realStart, rmax), need(n.imagStart, imax)});
    n.span = span;
    int div = static_cast<int>(std::lround(span / g));
    while (div > 8) div /= 2;
    n.divisions = std::max(div, 1);
    return n;
}

double CalcScale::LevelViewBottom(double minimum) {
    // Returns the first listed floor strictly below the minimum, so -65 gives -80. A minimum at or
    // below -140 gives -160, and so does one that is not finite.
    if (!std::isfinite(minimum)) return -160.0;
    for (double b : {-40.0, -60.0, -80.0, -100.0, -120.0, -140.0, -160.0})
        if (b < minimum) return b;
    return -160.0;
}

}  // namespace sonbex::views
