// Waterfall geometry without pixels: the frame, the back plane and baseline,
// the depth shift of each slice and the outlines of a slice.

#include "Sonbex/Views/CsdWaterfall.h"

#include "YWin/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonbex::views {
namespace {

using ywin::YPoint;

curves::CsdSlice Slice(std::vector<double> f, std::vector<double> l) {
    curves::CsdSlice s;
    s.frequency.Resize(static_cast<int>(f.size()));
    s.level.Resize(static_cast<int>(l.size()));
    for (std::size_t i = 0; i < f.size(); ++i) s.frequency[int(i)] = f[i];
    for (std::size_t i = 0; i < l.size(); ++i) s.level[int(i)] = l[i];
    return s;
}

const CsdScale kScale{25.0, 3.0, 10};  // -22 .. 3 dB

TEST(CsdWaterfallTest, FrameAndPlanes) {
    // 800 x 600 with characters 12 high and 6 wide.
    const WaterfallGeometry g = WaterfallLayout({0, 0, 800, 600}, 12, 6, kScale, 50, 200, 20000);
    EXPECT_EQ(g.L, 8 * 6 + 2);  // range above 10 dB
    EXPECT_EQ(g.T, 6 + 2);
    EXPECT_EQ(g.R, 800 - 42 - 2);
    EXPECT_EQ(g.B, 600 - 24 - 6);
    EXPECT_EQ(g.dx, static_cast<int>(std::lround(0.12 * (g.R - g.L))));
    EXPECT_EQ(g.H, (static_cast<int>(std::lround(0.5 * (g.B - g.T))) / 10) * 10);
    EXPECT_TRUE(g.drawable);
    EXPECT_EQ(g.BackCorner(), (YPoint{g.L + g.dx, g.T + g.H}));
    EXPECT_EQ(g.FrontCorner(), (YPoint{g.L, g.B}));
    EXPECT_EQ(g.BackPlane(), (ywin::YRect{g.L + g.dx, g.T, g.R, g.T + g.H}));
    EXPECT_EQ(WaterfallLayout({0, 0, 800, 600}, 12, 6, CsdScale{10, 0, 5}, 50, 200, 20000).L, 9 * 6 + 2);
    // Each slice moves 1/50 of the depth line towards the front.
    for (int k : {0, 1, 25, 49, 50}) {
        const YPoint o = g.SliceOrigin(k);
        EXPECT_EQ(o.x, g.L + g.dx - static_cast<int>(std::lround(g.dx * k / 50.0))) << k;
        EXPECT_EQ(o.y, g.T + g.H + static_cast<int>(std::lround((g.B - g.T - g.H) * k / 50.0))) << k;
    }
    EXPECT_EQ(g.SliceOrigin(50), g.FrontCorner());
}

TEST(CsdWaterfallTest, TooLowForItsDivisionsIsNotDrawn) {
    const WaterfallGeometry g = WaterfallLayout({0, 0, 400, 50}, 12, 6, CsdScale{25, 3, 10}, 5, 200, 20000);
    EXPECT_LT(g.H, 10);
    EXPECT_FALSE(g.drawable);
    EXPECT_TRUE(WaterfallOutlines(g, kScale, Slice({200, 2000}, {0, 0}), 0).empty());
}

TEST(CsdWaterfallTest, OutlinePointsSitOnTheirLevels) {
    const WaterfallGeometry g = WaterfallLayout({0, 0, 800, 600}, 12, 6, kScale, 10, 200, 20000);
    const auto outlines = WaterfallOutlines(g, kScale, Slice({200, 2000, 20000}, {-22, -9.5, 3}), 3);
    ASSERT_EQ(outlines.size(), 1u);
    const YPoint o = g.SliceOrigin(3);
    const auto& p = outlines[0];
    // Opened on the baseline; the bottom level lies on it, so it is not repeated.
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (YPoint{o.x, o.y}));
    EXPECT_EQ(p[1],
              (YPoint{o.x + g.frequency.Map(2000), o.y - static_cast<int>(std::lround(12.5 * g.H / 25))}));
    EXPECT_EQ(p[2], (YPoint{o.x + g.frequency.Map(20000), o.y - g.H}));  // the top of the scale
    EXPECT_EQ(p[3], (YPoint{o.x + g.frequency.Map(20000), o.y}));        // closed on the baseline
}

TEST(CsdWaterfallTest, DipBelowTheBottomSplitsTheOutline) {
    const WaterfallGeometry g = WaterfallLayout({0, 0, 800, 600}, 12, 6, kScale, 10, 200, 20000);
    const auto slice = Slice({200, 400, 800, 1600, 3200, 6400}, {0, -5, -40, -60, -3, -2});
    const auto outlines = WaterfallOutlines(g, kScale, slice, 0);
    ASSERT_EQ(outlines.size(), 2u);
    const int base = g.SliceOrigin(0).y;
    for (const auto& o : outlines) {
        EXPECT_EQ(o.front().y, base);
        EXPECT_EQ(o.back().y, base);
        EXPECT_EQ(o.front().x, o[1].x);            // under its first point
        EXPECT_EQ(o.back().x, o[o.size() - 2].x);  // under its last point
    }
    EXPECT_EQ(outlines[0].size(), 4u);  // base, 200 Hz, 400 Hz, base
    EXPECT_EQ(outlines[1].size(), 4u);  // base, 3.2 kHz, 6.4 kHz, base
    EXPECT_EQ(outlines[0][2].x, g.SliceOrigin(0).x + g.frequency.Map(400));
    EXPECT_EQ(outlines[1][1].x, g.SliceOrigin(0).x + g.frequency.Map(3200));
}

TEST(CsdWaterfallTest, SlicesAreDrawnBackToFrontWithTheLastTimeLabelInMs) {
    std::vector<curves::CsdSlice> slices;
    for (int k = 0; k < 3; ++k) slices.push_back(Slice({200, 2000, 20000}, {0, -3.0 * k, -6}));
    ywin::RecordingCanvas canvas({0, 0, 800, 600});
    ywin::YGraphics g(canvas);
    YWaterfall w;
    w.SetScale(kScale, 0.003);
    w.Draw(g, {0, 0, 800, 600}, false, slices);
    const auto polygons = canvas.OpsOf("polygon");
    ASSERT_EQ(polygons.size(), 3u);
    const auto& G = w.Geometry();
    // The first polygon starts on the back slice's baseline.
    const YPoint o = G.SliceOrigin(0);
    EXPECT_EQ(polygons[0].rfind("polygon " + std::to_string(o.x) + "," + std::to_string(o.y), 0), 0u)
        << polygons[0];
    std::vector<std::string> ms;
    for (const auto& t : canvas.OpsOf("text"))
        if (t.find(" ms'") != std::string::npos) ms.push_back(t);
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_NE(ms[0].find("'3 ms'"), std::string::npos) << ms[0];
}

}  // namespace
}  // namespace sonbex::views
