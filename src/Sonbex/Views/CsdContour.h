#pragma once
// The contour engine: level lines of a matrix of nx x ny values (value (i, j)
// at i + nx * j), traced across the grid cells with the crossing points
// interpolated linearly along the cell edges. Points are in normalised
// coordinates: column / (nx - 1), row / (ny - 1).
//
// YContour traces; YDrawContour maps the lines into a rectangle of a canvas
// and draws them, each in the pen colour of its level's band, and keeps them
// so a redraw without a change replays them.
// One thread at a time per object.

#include "YWin/YGraphics.h"

#include <vector>

namespace sonbex::views {

struct YContourPoint {
    double x = 0.0;  // column / (nx - 1)
    double y = 0.0;  // row / (ny - 1)
};

class YContour {
public:
    virtual ~YContour() = default;

    // Traces every level line. interval > 0: that interval, doubled while it
    // would give more than 40 levels. interval <= 0: 16 levels for 0, else
    // the integer part of |interval| levels, the interval 4 sigma / levels
    // rounded to one significant digit, doubled while it would give more than
    // twice that many levels. False when the matrix is too small or flat.
    bool Trace(const std::vector<double>& matrix, int nx, int ny, double interval);

    double Min() const { return min_; }
    double Max() const { return max_; }
    double Mean() const { return mean_; }
    double Sigma() const { return sigma_; }
    double FirstLevel() const { return first_; }
    double Interval() const { return interval_; }

protected:
    // Every 11th traced point (a count over all lines).
    virtual void OnPoint(double level, const YContourPoint& point);
    // Every traced line (at least two points; a closed line ends on its start).
    virtual void OnLine(const std::vector<YContourPoint>& points, double level);

private:
    void TraceLevel(double c);
    void Follow(double c, int edge, int cell);

    const std::vector<double>* m_ = nullptr;
    int nx_ = 0, ny_ = 0;
    double min_ = 0, max_ = 0, mean_ = 0, sigma_ = 0, first_ = 0, interval_ = 0;
    std::vector<unsigned char> visited_;  // per node: bit 0 horizontal edge, bit 1 vertical edge
    std::vector<YContourPoint> points_;
    long pointCount_ = 0;
};

class YDrawContour : public YContour {
public:
    // Pen colours by band: a line of level c takes pens[i] for the band i its
    // level falls in (see CsdColorIndex), i.e. floor((c - bottom) n / range).
    void SetBands(std::vector<ywin::YColor> pens, double bottom, double range);
    // Where the lines go: column i of nx lands at left + i / nx of the width
    // (the columns sit at their times), row j at top + j / (ny - 1) of the height.
    void SetTarget(const ywin::YRect& rect) { rect_ = rect; }

    // levelCount levels at the automatic interval.
    void DrawLevels(ywin::YGraphics& g, const std::vector<double>& matrix, int nx, int ny, int levelCount,
                    bool useCache);
    void Draw(ywin::YGraphics& g, const std::vector<double>& matrix, int nx, int ny, double interval,
              bool useCache);

    struct CachedLine {
        std::vector<ywin::YPoint> points;
        ywin::YColor pen = 0;
    };
    const std::vector<CachedLine>& Cache() const { return cache_; }
    void ClearCache() { cache_.clear(); }

protected:
    void OnLine(const std::vector<YContourPoint>& points, double level) override;

private:
    void Replay(ywin::YGraphics& g) const;

    std::vector<ywin::YColor> pens_;
    double bottom_ = 0.0, range_ = 1.0;
    ywin::YRect rect_;
    int nx_ = 2;
    std::vector<CachedLine> cache_;
    bool cached_ = false;
};

// The colour index of a level: floor((v - bottom) n / range), limited to 0 .. n - 1.
int CsdColorIndex(double v, double bottom, double range, int n);

}  // namespace sonbex::views
