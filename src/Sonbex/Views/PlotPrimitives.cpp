/*
 * Implements the linear axis mapping, grid and label choice, the time axis range, the plot
 * margins, drawing of a vertical axis, and the per-column point output of DecimatedLine. PlotRect
 * places the plot, ValueAxis gives offsets relative to it, and DrawValueAxis combines Step,
 * ToPixel and AxisNumber.
 */
#include "Sonbex/Views/PlotPrimitives.h"

#include "Platform/NumberText.h"
#include "Sonbex/Views/YFreqGraph.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>

using sonbex::ywin::YPoint;

namespace sonbex::views {

double ValueAxis::ToPixelExact(double v) const {
    const double span = hi - lo;
    // A zero, NaN or infinite span maps every value to offset 0. Example: lo 0, hi 10, length 100,
    // vertical puts 10 at 0, 2.5 at 75 and 0 at 100.
    if (!(span != 0.0) || !std::isfinite(span)) return 0.0;
    const double t = (v - lo) / span;
    return vertical ? (1.0 - t) * length : t * length;
}

int ValueAxis::ToPixel(double v) const {
    const double p = ToPixelExact(v);
    // The clamp keeps far-off values inside int range before rounding.
    return RoundHalfAway(std::clamp(p, -1e6, 1e6));
}

double ValueAxis::FromPixel(int p) const {
    if (length <= 0) return lo;
    const double t = static_cast<double>(p) / length;
    return vertical ? hi - t * (hi - lo) : lo + t * (hi - lo);
}

int GridDivisions(double lo, double hi, double step, int most) {
    if (!(step > 0.0) || !(hi > lo)) return 1;
    // Example: 0..1 with step 0.05 gives n = 20. With most 10, group 1 fails (20 > 10) and group 2
    // returns 10. An n with no fitting group returns `most`.
    const double n = std::round((hi - lo) / step);
    if (!(n >= 1.0) || n > 1e9) return most;
    static constexpr double kGroups[] = {1, 2, 4, 5, 10, 20, 25, 40, 50, 100, 200, 250, 400, 500, 1000};
    for (double g : kGroups)
        if (std::fmod(n, g) == 0.0 && n / g <= most) return static_cast<int>(n / g);
    return most;
}

std::string AxisNumber(double v, double step) {
    int decimals = 0;
    const double s = std::fabs(step);
    if (s > 0.0 && std::isfinite(s) && s < 1.0)
        decimals = std::min(10, int(std::ceil(-std::log10(s) - 1e-9)) + 1);
    // Rounding residue near zero, such as 1e-17 on a 0.1 step, becomes an exact 0.
    if (std::fabs(v) < s * 1e-6) v = 0.0;
    std::string t = platform::FormatFixed(v, decimals);
    // Only text with a decimal point is trimmed, so "100" keeps its zeros while "0.150" becomes
    // "0.15" and "2.000" becomes "2".
    if (t.find('.') != std::string::npos) {
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
    }
    if (t == "-0") t = "0";
    return t;
}

void YTimeGraph::SetRange(double t0, double t1, int width) {
    // An empty, reversed or non-finite range falls back to 0..1 ms. The width of at least 1 keeps
    // FromPixel from dividing by zero.
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) {
        t0 = 0.0;
        t1 = 1e-3;
    }
    axis_ = ValueAxis{t0, t1, 10, std::max(width, 1), false};
}

std::string YTimeGraph::SiText(double v) {
    const double a = std::fabs(v);
    if (a >= 1000.0) return platform::FormatFixed(v / 1000.0, 0) + "k";
    if (a >= 1.0 || a == 0.0) return AxisNumber(v, 1.0);
    // Example: 0.0025 prints as "2.5000m". Values from 1 to 1000, and 0, print as whole numbers
    // through AxisNumber with step 1.
    if (a >= 1e-3) return platform::FormatFixed(v * 1e3, 4) + "m";
    return platform::FormatFixed(v * 1e6, 4) + "u";
}

ywin::YRect PlotRect(const ywin::YRect& area, int leftAxes, int rightAxes, int axisWidth) {
    ywin::YRect r;
    // At least one axis width is kept on the left even with no left axes. The plot never shrinks
    // below 10 x 10 units.
    r.left = area.left + std::max(1, leftAxes) * axisWidth;
    r.right = area.right - std::max(12, rightAxes * axisWidth + 6);
    r.top = area.top + 14;
    r.bottom = area.bottom - 30;
    if (r.right <= r.left + 10) r.right = r.left + 10;
    if (r.bottom <= r.top + 10) r.bottom = r.top + 10;
    return r;
}

void DrawValueAxis(ywin::YGraphics& g, const ywin::YRect& plot, const ValueAxis& axis, int x, bool labelsLeft,
                   const std::string& title, ywin::YColor colour, bool grid, const GraphStyle& style) {
    using namespace ywin;
    const double step = axis.Step();
    g.SetTextColor(colour);
    g.SetPen(colour, 0);
    g.Line(x, plot.top, x, plot.bottom);
    // Draws divisions + 1 ticks including both ends. Grid lines go only at the interior ticks, and
    // the axis pen is restored after each one.
    for (int i = 0; i <= axis.divisions && axis.divisions > 0; ++i) {
        const double v = axis.lo + i * step;
        const int y = plot.top + axis.ToPixel(v);
        if (grid && i > 0 && i < axis.divisions) {
            g.SetPen(style.gridColor, 0, style.solidGrid ? PenStyle::Solid : PenStyle::Dot);
            g.Line(plot.left + 1, y, plot.right, y);
            g.SetPen(colour, 0);
        }
        g.Line(labelsLeft ? x - 4 : x, y, labelsLeft ? x : x + 4, y);
        g.Text(labelsLeft ? x - 6 : x + 6, y, AxisNumber(v, step),
               (labelsLeft ? kAlignRight : kAlignLeft) | kAlignVCenter);
    }
    if (!title.empty()) {
        YFont f = g.Font();
        const YFont old = f;
        // 900 tenths rotates the title 90 degrees to run along the axis. The old font is restored
        // afterwards.
        f.angleTenths = 900;
        g.SetFont(f);
        const int tx = labelsLeft ? x - 44 : x + 40;
        g.Text(tx, (plot.top + plot.bottom) / 2, title, kAlignHCenter | kAlignBottom);
        g.SetFont(old);
    }
}

void DecimatedLine::Emit(const Column& c, int left, int top) {
    const auto push = [&](int r) {
        const ywin::YPoint p{left + c.col, top + r};
        if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
    };
    // Emitting first, both extremes in the order reached, then last lets the line join its
    // neighbours. Adjacent duplicate points are dropped.
    push(c.first);
    push(c.loFirst ? c.lo : c.hi);
    push(c.loFirst ? c.hi : c.lo);
    push(c.last);
}

void DecimatedLine::Build(const double* x, const double* y, std::size_t n, int width, int left, int top) {
    BuildWith([x, y](std::size_t i) { return std::pair<double, double>(x[i], y[i]); }, n, width, left, top);
}

}  // namespace sonbex::views
