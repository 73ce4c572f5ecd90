/*
 * Computes the pieces of the CSD graphs' scale. These are the level range, divisions and top from
 * the slice levels; a fitted logarithmic frequency-to-pixel map; trimmed number labels; frequency
 * grid lines; a time step that keeps marks apart; and the level matrix for contouring. The
 * functions share no state, and CsdLogScale needs Fit before Map gives useful positions.
 */
#include "Sonbex/Views/CsdScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sonbex::views {

CsdScale CsdRescale(const std::vector<curves::CsdSlice>& slices, double magnitudeRange) {
    double lo = 1e37, hi = -1e37;
    for (const auto& s : slices)
        for (double v : s.level) {
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (lo > hi) lo = hi = 0.0;  // no level at all: an empty plot around 0 dB
    // The automatic range is the data's spread. Either range is limited to 0.01 .. 200 dB and
    // rounded to hundredths.
    double r = magnitudeRange >= 0.0 ? magnitudeRange : std::abs(hi - lo);
    r = std::clamp(r, 0.01, 200.0);
    r = std::round(r * 100.0) / 100.0;
    CsdScale scale;
    scale.range = r;
    switch (static_cast<int>(std::round(r))) {
        case 1:
        case 5:
        case 10:
            scale.divisions = 5;
            break;
        case 2:
            scale.divisions = 4;
            break;
        case 20:
        case 40:
        case 80:
            scale.divisions = 8;
            break;
        case 60:
        case 120:
            scale.divisions = 12;
            break;
        case 140:
            scale.divisions = 14;
            break;
        case 160:
            scale.divisions = 16;
            break;
        default:
            scale.divisions = 10;
    }
    const double s = r < 5 ? 0.5 : r < 50 ? 1.0 : r < 100 ? 5.0 : 10.0;
    // The top is the smallest grid value at least one division above the highest level. For hi =
    // -3, r = 25, 10 divisions and s = 1, want = -0.5 and k = 1000, giving a top of 0. k starts at
    // 0, so the top is never below -1000.
    const double want = hi + r / scale.divisions;
    double k = std::max(0.0, std::ceil((want + 1000.0) / s));
    // Settle the rounding of the division: the smallest k that reaches `want`.
    while (k > 0 && -1000.0 + (k - 1) * s >= want) --k;
    while (-1000.0 + k * s < want) ++k;
    scale.top = -1000.0 + k * s;
    return scale;
}

void CsdLogScale::Fit(double fmin, double fmax, int span) {
    b_ = 0;
    if (!(fmin > 0.0) || !(fmax > fmin) || span < 1) {
        a_ = fmin > 0.0 ? fmin : 1.0;
        c_ = 0.0;
        return;
    }
    double p = 0.0001;
    while (p <= fmin && p < 1e37) p *= 10.0;
    // a_ becomes the power of ten at or below fmin: fmin = 20 stops p at 100, giving a_ = 10.
    a_ = p / 10.0;
    const double h = std::hypot(fmin, fmax);
    // hypot(fmin, fmax) maps to span. While the fitted width falls short of span, a_ grows by 0.5%
    // to widen it, stopping at a width of 1 or less or once a_ reaches h.
    c_ = span / std::log(h / a_);
    for (int guard = 0; guard < 100000; ++guard) {
        const int width = Map(fmax) - Map(fmin);
        if (!(width < span && width > 1)) break;
        a_ *= 1.005;
        if (a_ >= h) break;
        c_ = span / std::log(h / a_);
    }
    // b_ was 0 during the fit, so setting it now moves fmin to position 0.
    b_ = Map(fmin);
}

int CsdLogScale::Map(double f) const {
    if (!(f > 0.0) || c_ == 0.0) return -b_;
    return static_cast<int>(std::round(c_ * std::log(f / a_))) - b_;
}

std::string CsdNumberLabel(double v, int decimals) {
    char buf[64];
    // Trailing zeros and a bare point are trimmed only when a point exists: 2.50 becomes "2.5" and
    // 100 stays. A rounded "-0.00" ends as "0".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::vector<CsdFreqLine> CsdFrequencyLines(double fmin, double fmax) {
    std::vector<CsdFreqLine> lines;
    if (!(fmin > 0.0) || !(fmax > fmin) || !std::isfinite(fmax)) return lines;
    int k = static_cast<int>(std::floor(std::log10(fmin)));
    double decade = std::pow(10.0, k);
    // The tiny factor keeps an exact multiple such as 20 from rounding up to 30.
    int m = static_cast<int>(std::ceil(fmin / decade * (1 - 1e-12)));
    if (m < 1) m = 1;
    for (int guard = 0; guard < 1000; ++guard) {
        if (m > 9) {
            m = 1;
            ++k;
            decade = std::pow(10.0, k);
        }
        const double f = m * decade;
        // Lines stop strictly below fmax. Multiples 1, 2 and 5 get labels, in Hz below 1000 and in
        // kHz with K above, e.g. "2K".
        if (f >= fmax) break;
        if (f >= fmin * (1 - 1e-12)) {
            CsdFreqLine line;
            line.frequency = f;
            line.labelled = m == 1 || m == 2 || m == 5;
            char buf[32];
            if (f < 1000.0)
                std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::round(f)));
            else
                std::snprintf(buf, sizeof buf, "%dK", static_cast<int>(std::round(f / 1000.0)));
            line.label = buf;
            lines.push_back(line);
        }
        ++m;
    }
    return lines;
}

// tau grows tenfold until its length on the axis reaches minDistance or limit. With axis 500, CSD
// length 0.02 and minDistance 40, the lengths go 0.25, 2.5, 25, 250, and tau is 0.01 when limit
// exceeds 25.
double CsdTimeStep(double axisLength, double csdLength, double minDistance, double limit) {
    double tau = 1e-5;
    if (!(csdLength > 0.0) || !(axisLength > 0.0)) return tau;
    for (int guard = 0; guard < 30; ++guard) {
        const double distance = axisLength * tau / csdLength;
        if (!(distance < minDistance && distance < limit)) break;
        tau *= 10.0;
    }
    return tau;
}

std::vector<double> CsdLevelMatrix(const std::vector<curves::CsdSlice>& slices, double bottom, int& nx,
                                   int& ny) {
    nx = static_cast<int>(slices.size());
    ny = nx > 0 ? slices[0].level.Size() : 0;
    std::vector<double> m(static_cast<std::size_t>(nx) * std::max(ny, 0), bottom);
    for (int i = 0; i < nx; ++i) {
        const auto& level = slices[i].level;
        const int count = std::min(level.Size(), ny);
        // Rows count from the top: a slice's last point goes to row 0 and its first to row count -
        // 1. A shorter slice leaves the lowest rows at bottom.
        const int skip = level.Size() - count;  // a longer slice: its lowest points have no row
        // Point p of the slice is the (count - 1 - p)-th row from the top.
        for (int p = 0; p < count; ++p) {
            const double v = level.Data()[skip + p];
            const int row = count - 1 - p;
            // Non-finite values and those at or below bottom become bottom.
            m[i + static_cast<std::size_t>(nx) * row] = (std::isfinite(v) && v > bottom) ? v : bottom;
        }
    }
    return m;
}

}  // namespace sonbex::views
