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
#include <limits>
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
    // The same for evenly spaced samples: point i at column x0 + i dx
    // (dx > 0) and row row(v[i]), `row` monotonic. Each column's extremes
    // are found among the raw values and only they are mapped, so a long
    // response costs little more than one pass of comparisons. The caller
    // passes only the samples of the plot's range (and a neighbour each side).
    template <class Row>
    void BuildUniform(const double* v, std::size_t n, double x0, double dx, Row row, int left, int top);
    const std::vector<ywin::YPoint>& Points() const { return points_; }

private:
    // A column's first and last rows and its extremes, in the order reached.
    struct Column {
        int col = 0, first = 0, last = 0, lo = 0, hi = 0;
        bool loFirst = true;
    };
    void Emit(const Column& c, int left, int top);

    std::vector<ywin::YPoint> points_;
};

template <class At>
void DecimatedLine::BuildWith(At at, std::size_t n, int width, int left, int top) {
    points_.clear();
    bool open = false;
    Column c;
    std::size_t loAt = 0, hiAt = 0;
    const auto flush = [&] {
        if (!open) return;
        c.loFirst = loAt <= hiAt;
        Emit(c, left, top);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const auto [xe, ye] = at(i);
        if (!std::isfinite(xe) || !std::isfinite(ye)) continue;
        // Outside the plot only the neighbours of the inside points are kept,
        // so the line runs to the edge (the canvas clips it).
        const bool before = xe<-1.0, after = xe> width + 1.0;
        if (before && !(i + 1 < n && at(i + 1).first >= -1.0)) continue;
        if (after && !(i > 0 && at(i - 1).first <= width + 1.0)) continue;
        const int col = RoundHalfAway(std::clamp(xe, -1e6, 1e6));
        const int r = RoundHalfAway(std::clamp(ye, -1e6, 1e6));
        if (!open || col != c.col) {
            flush();
            open = true;
            c.col = col;
            c.first = c.last = c.lo = c.hi = r;
            loAt = hiAt = i;
            continue;
        }
        c.last = r;
        if (r < c.lo) c.lo = r, loAt = i;
        if (r > c.hi) c.hi = r, hiAt = i;
    }
    flush();
}

template <class Row>
void DecimatedLine::BuildUniform(const double* v, std::size_t n, double x0, double dx, Row row, int left,
                                 int top) {
    points_.clear();
    const auto columnOf = [&](std::size_t i) {
        return RoundHalfAway(std::clamp(x0 + static_cast<double>(i) * dx, -1e6, 1e6));
    };
    const auto rowOf = [&](double value) { return RoundHalfAway(std::clamp(row(value), -1e6, 1e6)); };
    for (std::size_t i = 0; i < n;) {
        // The column's samples [i, j): estimated, then set exactly.
        const int col = columnOf(i);
        const double edge = std::ceil((col + 0.5 - x0) / dx);
        std::size_t j =
            edge > static_cast<double>(i + 1) ? std::min(static_cast<std::size_t>(edge), n) : i + 1;
        while (j > i + 1 && columnOf(j - 1) != col) --j;
        while (j < n && columnOf(j) == col) ++j;
        double lo = v[i], hi = v[i];
        for (std::size_t k = i + 1; k < j; ++k) {
            lo = std::min(lo, v[k]);
            hi = std::max(hi, v[k]);
        }
        if (std::isfinite(lo) && std::isfinite(hi) && std::isfinite(v[j - 1])) {
            const std::size_t loAt = std::find(v + i, v + j, lo) - v, hiAt = std::find(v + i, v + j, hi) - v;
            const int a = rowOf(lo), b = rowOf(hi);
            Column c;
            c.col = col;
            c.first = rowOf(v[i]);
            c.last = rowOf(v[j - 1]);
            c.lo = std::min(a, b);
            c.hi = std::max(a, b);
            c.loFirst = (a <= b) == (loAt <= hiAt);
            Emit(c, left, top);
        } else {
            // Values that are not finite are skipped, one by one.
            DecimatedLine part;
            part.BuildWith(
                [&](std::size_t k) {
                    return std::pair<double, double>(x0 + double(i + k) * dx, row(v[i + k]));
                },
                j - i, std::numeric_limits<int>::max() / 2, 0, 0);
            for (const ywin::YPoint& p : part.Points()) {
                const ywin::YPoint q{left + p.x, top + p.y};
                if (points_.empty() || !(points_.back() == q)) points_.push_back(q);
            }
        }
        i = j;
    }
}

}  // namespace sonbex::views
