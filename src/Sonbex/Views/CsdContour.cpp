/*
 * Traces the level lines of a value matrix and draws them. Trace measures the matrix, picks the
 * interval and the first level, then runs TraceLevel for each level below the maximum. TraceLevel
 * starts Follow on each crossed edge not yet visited, border edges first. Follow walks from cell
 * to cell, passing points to OnPoint and each finished line to OnLine. YDrawContour overrides
 * OnLine to map lines into its rectangle and cache them with a band pen; Draw replays that cache
 * and retraces only when the cache is refused or still unfilled.
 */
#include "Sonbex/Views/CsdContour.h"

#include <algorithm>
#include <cmath>

namespace sonbex::views {

namespace {

// Edge ids: 2 * node for the horizontal edge from node (i, j) to (i + 1, j),
// 2 * node + 1 for the vertical edge from (i, j) to (i, j + 1).
constexpr int kHorizontal = 0, kVertical = 1;

}  // namespace

// Bands are equal slices of range above bottom: v = -20, bottom = -50, range = 50, n = 10 gives
// floor(30 * 10 / 50) = 6. Any band below 0, a NaN quotient, a non-finite v or a non-positive
// range gives 0; any band of n - 1 or more gives n - 1.
int CsdColorIndex(double v, double bottom, double range, int n) {
    if (n <= 0) return 0;
    if (!(range > 0.0) || !std::isfinite(v)) return 0;
    const double x = std::floor((v - bottom) * n / range);
    if (!(x > 0.0)) return 0;
    if (x >= n - 1) return n - 1;
    return static_cast<int>(x);
}

void YContour::OnPoint(double, const YContourPoint&) {}
void YContour::OnLine(const std::vector<YContourPoint>&, double) {}

// The statistics are stored before the flatness test, so the getters describe this matrix even
// when false is returned. Sigma divides by count - 1, and count is at least 4 here.
bool YContour::Trace(const std::vector<double>& matrix, int nx, int ny, double interval) {
    if (nx < 2 || ny < 2 || matrix.size() < static_cast<std::size_t>(nx) * ny) return false;
    m_ = &matrix;
    nx_ = nx;
    ny_ = ny;
    const std::size_t count = static_cast<std::size_t>(nx) * ny;
    min_ = 1e300;
    max_ = -1e300;
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        min_ = std::min(min_, matrix[k]);
        max_ = std::max(max_, matrix[k]);
        sum += matrix[k];
    }
    mean_ = sum / count;
    double sq = 0.0;
    for (std::size_t k = 0; k < count; ++k) sq += (matrix[k] - mean_) * (matrix[k] - mean_);
    sigma_ = std::sqrt(sq / (count - 1));
    if (!(min_ < max_) || !std::isfinite(min_) || !std::isfinite(max_)) return false;

    int levels;
    // The number of levels interval d places across the spread: spread 100 with d = 2 gives 51, so
    // the positive branch doubles d to 4, giving 26.
    auto countFor = [this](double d) { return std::floor((max_ - min_) / d + 1.0); };
    if (interval > 0.0) {
        interval_ = interval;
        while (countFor(interval_) > 40) interval_ *= 2.0;
        levels = static_cast<int>(countFor(interval_));
    } else {
        // A zero interval means 16 levels and a negative one means its integer part, at least 1
        // (DrawLevels passes -levelCount).
        levels = interval == 0.0 ? 16 : std::max(1, static_cast<int>(std::abs(interval)));
        const double g = 4.0 * sigma_ / levels;
        const double mag = std::pow(10.0, std::floor(std::log10(g)));
        // Rounds g to one significant digit: sigma = 10 with 16 levels gives g = 2.5, mag = 1, and
        // floor(3.0) = 3.
        interval_ = std::floor((g + mag / 2.0) / mag) * mag;
        // When rounding yields zero or NaN (sigma = 0 makes the log infinite), the spread is split
        // evenly into the levels.
        if (!(interval_ > 0.0)) interval_ = (max_ - min_) / levels;
        // However narrow the spread of most values, no more than 2 levels a band.
        while (countFor(interval_) > 2.0 * levels) interval_ *= 2.0;
    }
    // A range straddling zero centres the levels on the mean, and otherwise on the minimum. first_
    // is the base snapped to the interval grid, then moved down by half the level count. The loop
    // that follows lowers it until it is at most one interval above min.
    const double base = min_ * max_ < 0.0 ? mean_ : min_;
    first_ = std::floor(base / interval_) * interval_ - std::floor((levels - 1) / 2.0) * interval_;
    while (first_ - interval_ > min_) first_ -= interval_;

    // visited_ is sized once per trace and cleared for each level. pointCount_ runs across all
    // levels.
    visited_.assign(count, 0);
    pointCount_ = 0;
    for (int k = 0; k < 100000; ++k) {
        const double c = first_ + k * interval_;
        if (!(c < max_)) break;
        TraceLevel(c);
    }
    return true;
}

void YContour::TraceLevel(double c) {
    std::fill(visited_.begin(), visited_.end(), 0);
    const std::vector<double>& m = *m_;
    auto value = [&](int i, int j) { return m[i + static_cast<std::size_t>(nx_) * j]; };
    // An edge is crossed when its ends lie on opposite sides of c, with a value equal to c
    // counting as above.
    auto crossed = [&](int edge) {
        const int node = edge >> 1, i = node % nx_, j = node / nx_;
        const double a = value(i, j);
        const double b = (edge & 1) == kHorizontal ? value(i + 1, j) : value(i, j + 1);
        return (a >= c) != (b >= c);
    };
    auto hEdge = [&](int i, int j) { return 2 * (i + nx_ * j) + kHorizontal; };
    auto vEdge = [&](int i, int j) { return 2 * (i + nx_ * j) + kVertical; };
    auto start = [&](int edge, int ci, int cj) {
        if (visited_[edge >> 1] & (1 << (edge & 1))) return;
        if (!crossed(edge)) return;
        Follow(c, edge, ci + nx_ * cj);
    };
    // Lines that enter through the border: bottom row, right column, top row, left column.
    for (int i = 0; i < nx_ - 1; ++i) start(hEdge(i, 0), i, 0);
    // Border edges go first, round the border, so a line touching the border is followed from one
    // end in a single pass. These edges belong to cell column nx - 2 and cell row ny - 2.
    for (int j = 0; j < ny_ - 1; ++j) start(vEdge(nx_ - 1, j), nx_ - 2, j);
    for (int i = nx_ - 2; i >= 0; --i) start(hEdge(i, ny_ - 1), i, ny_ - 2);
    for (int j = ny_ - 2; j >= 0; --j) start(vEdge(0, j), 0, j);
    // Then the closed lines.
    for (int j = 1; j < ny_ - 1; ++j)
        for (int i = 0; i < nx_ - 1; ++i) start(hEdge(i, j), i, j);
    // Crossings still unvisited lie on interior lines, which are closed. Each starts in the cell
    // above its horizontal edge or to the right of its vertical edge.
    for (int j = 0; j < ny_ - 1; ++j)
        for (int i = 1; i < nx_ - 1; ++i) start(vEdge(i, j), i, j);
}

void YContour::Follow(double c, int edge, int cell) {
    const std::vector<double>& m = *m_;
    auto value = [&](int i, int j) { return m[i + static_cast<std::size_t>(nx_) * j]; };
    auto visit = [&](int e) { visited_[e >> 1] |= static_cast<unsigned char>(1 << (e & 1)); };
    auto isVisited = [&](int e) { return (visited_[e >> 1] & (1 << (e & 1))) != 0; };
    auto point = [&](int e) {
        const int node = e >> 1, i = node % nx_, j = node / nx_;
        const bool h = (e & 1) == kHorizontal;
        const double a = value(i, j), b = h ? value(i + 1, j) : value(i, j + 1);
        // t is the fraction from (i, j) where the value reaches c: a = 10, b = 0, c = 4 gives t =
        // 0.6. The tiny divisor keeps equal ends from dividing by zero.
        const double d = a == b ? 1e-37 : a - b;
        const double t = (a - c) / d;
        YContourPoint p;
        p.x = (h ? i + t : i) / (nx_ - 1);
        p.y = (h ? j : j + t) / (ny_ - 1);
        return p;
    };
    auto add = [&](int e) {
        points_.push_back(point(e));
        if (++pointCount_ % 11 == 0) OnPoint(c, points_.back());
    };

    points_.clear();
    visit(edge);
    add(edge);
    int ci = cell % nx_, cj = cell / nx_;
    for (;;) {
        if (ci < 0 || cj < 0 || ci >= nx_ - 1 || cj >= ny_ - 1) break;
        // The cell's edges: bottom, right, top, left.
        const int edges[4] = {2 * (ci + nx_ * cj), 2 * (ci + 1 + nx_ * cj) + 1, 2 * (ci + nx_ * (cj + 1)),
                              2 * (ci + nx_ * cj) + 1};
        const bool above[4] = {value(ci, cj) >= c, value(ci + 1, cj) >= c, value(ci + 1, cj + 1) >= c,
                               value(ci, cj + 1) >= c};  // corners a, b, cc, d
        // Edge k runs between corners k and k + 1 (mod 4).
        bool cross[4];
        int crossings = 0;
        for (int k = 0; k < 4; ++k) crossings += (cross[k] = above[k] != above[(k + 1) % 4]);
        int in = -1;
        for (int k = 0; k < 4; ++k)
            if (edges[k] == edge) in = k;
        if (in < 0 || !cross[in]) break;
        int out = -1;
        if (crossings == 2) {
            for (int k = 0; k < 4; ++k)
                if (k != in && cross[k]) out = k;
        } else if (crossings == 4) {
            // A saddle: cut off the corners above the level when it is at or
            // above the mean, else those below it. Corner k sits between
            // edges k - 1 and k.
            const bool cutAbove = c >= mean_;
            const int cornerA = in, cornerB = (in + 1) % 4;  // the corners of the entry edge
            // Exactly one corner of the crossed entry edge is above c. cut is the corner whose
            // side matches cutAbove, and the exit is that corner's other edge. For example,
            // entering by the bottom (in = 0) with corner a above and c >= mean gives out = 3, the
            // left edge.
            const int cut = above[cornerA] == cutAbove ? cornerA : cornerB;
            out = cut == cornerA ? (in + 3) % 4 : (in + 1) % 4;
        }
        if (out < 0) break;
        const int next = edges[out];
        // A visited edge closes a loop or joins a line already traced. Its point ends this line
        // without being marked or counted.
        if (isVisited(next)) {
            points_.push_back(point(next));
            break;
        }
        visit(next);
        add(next);
        edge = next;
        switch (out) {
            case 0:
                --cj;
                break;
            case 1:
                ++ci;
                break;
            case 2:
                ++cj;
                break;
            case 3:
                --ci;
                break;
        }
    }
    if (points_.size() >= 2) OnLine(points_, c);
}

void YDrawContour::SetBands(std::vector<ywin::YColor> pens, double bottom, double range) {
    pens_ = std::move(pens);
    bottom_ = bottom;
    range_ = range;
}

void YDrawContour::DrawLevels(ywin::YGraphics& g, const std::vector<double>& matrix, int nx, int ny,
                              int levelCount, bool useCache) {
    // The negated count sends Trace into its automatic branch, and a count of 0 gives 16 levels.
    Draw(g, matrix, nx, ny, -levelCount, useCache);
}

void YDrawContour::Draw(ywin::YGraphics& g, const std::vector<double>& matrix, int nx, int ny,
                        double interval, bool useCache) {
    // nx_ is set before Trace because OnLine needs it while tracing. The cache counts as filled
    // even when Trace returns false and added nothing.
    if (!(useCache && cached_)) {
        cache_.clear();
        nx_ = std::max(nx, 2);
        Trace(matrix, nx, ny, interval);
        cached_ = true;
    }
    Replay(g);
}

void YDrawContour::OnLine(const std::vector<YContourPoint>& points, double level) {
    CachedLine line;
    const double w = rect_.Width(), h = rect_.Height();
    // Columns sit at i / nx of the width: the normalised x is i / (nx - 1).
    const double columns = (nx_ - 1.0) / nx_;
    for (const auto& p : points) {
        const ywin::YPoint q{rect_.left + static_cast<int>(std::lround(p.x * columns * w)),
                             rect_.top + static_cast<int>(std::lround(p.y * h))};
        // Consecutive points that round to the same pixel are merged, and a line left with one
        // pixel is dropped.
        if (line.points.empty() || !(line.points.back() == q)) line.points.push_back(q);
    }
    if (line.points.size() < 2) return;
    const int n = static_cast<int>(pens_.size());
    line.pen = n > 0 ? pens_[CsdColorIndex(level, bottom_, range_, n)] : 0;
    cache_.push_back(std::move(line));
}

void YDrawContour::Replay(ywin::YGraphics& g) const {
    for (const auto& line : cache_) {
        g.SetPen(line.pen);
        g.Canvas().Polyline(line.points);
    }
}

}  // namespace sonbex::views
