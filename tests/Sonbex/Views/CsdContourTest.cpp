// The contour engine on analytic fields: a plane gives straight lines at the
// exact positions, a cone closed circles of the exact radius.

#include "Sonbex/Views/CsdContour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace sonbex::views {
namespace {

class Collect : public YContour {
public:
    struct Line {
        std::vector<YContourPoint> points;
        double level;
    };
    std::vector<Line> lines;
    int pointCalls = 0;

protected:
    void OnLine(const std::vector<YContourPoint>& p, double level) override { lines.push_back({p, level}); }
    void OnPoint(double, const YContourPoint&) override { ++pointCalls; }
};

TEST(CsdContourTest, PlaneGivesStraightLinesAtTheirLevels) {
    const int nx = 21, ny = 11;
    std::vector<double> m(nx * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) m[i + nx * j] = 0.5 * i;  // 0 .. 10 across
    Collect c;
    ASSERT_TRUE(c.Trace(m, nx, ny, 1.0));
    EXPECT_DOUBLE_EQ(c.Interval(), 1.0);
    ASSERT_FALSE(c.lines.empty());
    std::map<double, int> perLevel;
    for (const auto& line : c.lines) {
        ++perLevel[line.level];
        // Level c sits at column 2c: x = 2c / (nx - 1), on every row.
        ASSERT_EQ(line.points.size(), static_cast<std::size_t>(ny)) << line.level;
        for (const auto& p : line.points) EXPECT_NEAR(p.x, 2 * line.level / (nx - 1), 1e-12) << line.level;
        EXPECT_NEAR(std::abs(line.points.front().y - line.points.back().y), 1.0, 1e-12);
    }
    // Levels 1 .. 9 cross the field once each (0 is its edge, 10 its maximum).
    for (int level = 1; level <= 9; ++level) EXPECT_EQ(perLevel[level], 1) << level;
    EXPECT_EQ(c.pointCalls, static_cast<int>(c.lines.size() * ny / 11));
}

TEST(CsdContourTest, ConeGivesClosedCirclesOfTheirRadius) {
    const int n = 41;
    const double centre = 20.0;
    std::vector<double> m(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) m[i + n * j] = std::hypot(i - centre, j - centre);
    Collect c;
    ASSERT_TRUE(c.Trace(m, n, n, 4.0));
    int circles = 0;
    for (const auto& line : c.lines) {
        if (line.level < 4 || line.level > 16) continue;  // wholly inside the grid
        ++circles;
        const auto& a = line.points.front();
        const auto& b = line.points.back();
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);  // closed
        EXPECT_GT(line.points.size(), 8u);
        for (const auto& p : line.points) {
            const double r = std::hypot(p.x * (n - 1) - centre, p.y * (n - 1) - centre);
            EXPECT_NEAR(r, line.level, 0.02) << line.level;
        }
    }
    EXPECT_EQ(circles, 4);  // 4, 8, 12, 16
}

TEST(CsdContourTest, AutomaticIntervalIsCapped) {
    // One outlier over a flat field: sigma is tiny against the span.
    const int nx = 50, ny = 50;
    std::vector<double> m(nx * ny, 0.0);
    m[25 + nx * 25] = 1000.0;
    Collect c;
    ASSERT_TRUE(c.Trace(m, nx, ny, -8));
    EXPECT_LE(std::floor((c.Max() - c.Min()) / c.Interval() + 1), 16.0);
    EXPECT_LE(c.lines.size(), 16u);
}

TEST(CsdContourTest, FlatOrTinyFieldsTraceNothing) {
    Collect c;
    EXPECT_FALSE(c.Trace(std::vector<double>(9, 1.0), 3, 3, 0));
    EXPECT_FALSE(c.Trace(std::vector<double>{1, 2, 3}, 3, 1, 0));
    EXPECT_TRUE(c.lines.empty());
}

TEST(CsdContourTest, ColorIndexOfALevel) {
    // -22 .. 3 dB in 34 bands.
    EXPECT_EQ(CsdColorIndex(-22.0, -22.0, 25.0, 34), 0);
    EXPECT_EQ(CsdColorIndex(-30.0, -22.0, 25.0, 34), 0);
    EXPECT_EQ(CsdColorIndex(3.0, -22.0, 25.0, 34), 33);
    EXPECT_EQ(CsdColorIndex(40.0, -22.0, 25.0, 34), 33);
    EXPECT_EQ(CsdColorIndex(-22.0 + 25.0 / 34 * 1.5, -22.0, 25.0, 34), 1);
    EXPECT_EQ(CsdColorIndex(-22.0 + 25.0 / 34 * 33.5, -22.0, 25.0, 34), 33);
}

}  // namespace
}  // namespace sonbex::views
