#pragma once
// Building blocks the graph models share: a linear value axis (the vertical
// scales and the time axis), the placement of the plot area inside a
// drawing area, and curves reduced to at most two points per device column
// before they are drawn, so a redraw costs the width of the plot rather than
// the length of the data.
// Threads: plain values, used by one thread at a time.

#include "Sonbex/Views/YFreqGraph.h"
#include "YLib/YDoubleVec.h"
#include "YWin/ICanvas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace sonbex::ywin {
class YGraphics;
}

namespace sonbex::views {

// A linear scale from lo (at the far end) to hi over `length` device units.
// Vertical axes grow upwards: ToPixel(hi) is 0, ToPixel(lo) is length.
struct ValueAxis {
    double lo = 0.0;
    double hi = 1.0;
    int divisions = 10;
    int length = 1;
    bool vertical = true;

    double ToPixelExact(double v) const;
    int ToPixel(double v) const;
    double FromPixel(int p) const;
    double Step() const { return divisions > 0 ? (hi - lo) / divisions : hi - lo; }
};

// A grid of at most `most` divisions over lo..hi whose lines fall on multiples of `step`.
int GridDivisions(double lo, double hi, double step, int most = 10);

// A value as an axis label: up to `decimals` places, trailing zeros removed.
std::string AxisNumber(double v, double step);

// The time axis of the impulse views: seconds t0..t1 shown in milliseconds.
class YTimeGraph {
public:
    void SetRange(double t0, double t1, int width);
    double T0() const { return axis_.lo; }
    double T1() const { return axis_.hi; }
    int ToX(double t) const { return axis_.ToPixel(t); }
    double ToT(int x) const { return axis_.FromPixel(x); }
    const ValueAxis& Axis() const { return axis_; }
    // A value with an SI prefix: "%.0lfk" from 1000, "%.4lfm" below 1, "%.4lfu" below 1e-3.
    static std::string SiText(double v);

private:
    ValueAxis axis_{0.0, 1.0, 10, 1, false};
};

struct GraphStyle {
    ywin::YColor background = 0xFFFFFF;
    ywin::YColor gridColor = 0xC0C0C0;
    ywin::YColor axisColor = 0x000000;
    ywin::YColor logoColor = 0x800000;
    bool drawGrid = true;
    bool solidGrid = false;
};

// Margins of the plot inside a drawing area: room for the labels below and
// for `leftAxes` / `rightAxes` vertical scales of `axisWidth` units each.
ywin::YRect PlotRect(const ywin::YRect& area, int leftAxes, int rightAxes, int axisWidth = 56);

// Draws the horizontal grid lines and the labels of a vertical axis whose
// labels sit left (or right) of column `x`; `title` runs along it.
void DrawValueAxis(ywin::YGraphics& g, const ywin::YRect& plot, const ValueAxis& axis, int x, bool labelsLeft,
                   const std::string& title, ywin::YColor colour, bool grid, const GraphStyle& style);

// Columns and rows of a curve, at most two points (the extremes) per column
// in the order they were reached, the first and last point of each column
// run kept so the line joins. Points whose value is not finite break nothing:
// they are skipped. `columns` holds the plot-relative column of each point
// (exact), `rows` the plot-relative row.
class DecimatedLine {
public:
    void Reset() { points_.clear(); }
    // Adds the curve (x[i], y[i]) clipped to columns 0..width; the result is
    // in device coordinates offset by (left, top).
    void Build(const double* x, const double* y, std::size_t n, int width, int left, int top);
    // The same for points computed as they are visited: at(i) gives
    // {x, y} of point i (a long response is drawn without copying it).
    template <class At>
    void BuildWith(At at, std::size_t n, int width, int left, int top);
    const std::vector<ywin::YPoint>& Points() const { return points_; }

private:
    std::vector<ywin::YPoint> points_;
};

template <class At>
void DecimatedLine::BuildWith(At at, std::size_t n, int width, int left, int top) {
    points_.clear();
    bool open = false;
    int col = 0, first = 0, last = 0, lo = 0, hi = 0;
    std::size_t loAt = 0, hiAt = 0;
    const auto push = [&](int r) {
        const ywin::YPoint p{left + col, top + r};
        if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
    };
    const auto flush = [&] {
        if (!open) return;
        push(first);
        push(loAt <= hiAt ? lo : hi);
        push(loAt <= hiAt ? hi : lo);
        push(last);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto [xe, ye] = at(i);
        if (!std::isfinite(xe) || !std::isfinite(ye)) continue;
        // Outside the plot only the neighbours of the inside points are kept,
        // so the line runs to the edge (the canvas clips it).
        const bool before = xe<-1.0, after = xe> width + 1.0;
        if (before && !(i + 1 < n && at(i + 1).first >= -1.0)) continue;
        if (after && !(i > 0 && at(i - 1).first <= width + 1.0)) continue;
        const int c = RoundHalfAway(std::clamp(xe, -1e6, 1e6));
        const int r = RoundHalfAway(std::clamp(ye, -1e6, 1e6));
        if (!open || c != col) {
            flush();
            open = true;
            col = c;
            first = last = lo = hi = r;
            loAt = hiAt = i;
            continue;
        }
        last = r;
        if (r < lo) lo = r, loAt = i;
        if (r > hi) hi = r, hiAt = i;
    }
    flush();
}

}  // namespace sonbex::views
