// CSD pictures drawn through the Qt canvas into an image: the sonogram's
// colours against the bilinear level field, and the waterfall's hidden
// surfaces.

#include "../../../YWin/GuiTestApp.h"

#include "Sonbex/Views/CsdGraph.h"
#include "YWin/QPainterCanvas.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <map>

namespace sonbex::views {
namespace {

using ywin::YColor;

void App() { test::GuiApp(); }

YColor At(const QImage& img, int x, int y) {
    const QRgb p = img.pixel(x, y);
    return ywin::Rgb(qRed(p), qGreen(p), qBlue(p));
}

// A decaying ridge: slices k = 0 .. nx-1 of ny log-spaced points from 200 Hz;
// the later slices lose their lowest points, as a shrinking window gives.
curves::CsdSet RidgeSet(int nx, int ny) {
    curves::CsdSet set;
    for (int k = 0; k < nx; ++k) {
        curves::CsdSlice s;
        const int skip = k / 3;
        s.frequency.Resize(ny - skip);
        s.level.Resize(ny - skip);
        for (int i = skip; i < ny; ++i) {
            const double f = 200.0 * std::pow(2.0, i / 3.0);
            s.frequency[i - skip] = f;
            s.level[i - skip] = -1.5 * k - 10.0 * std::pow(std::log2(f / 2000.0), 2) / 4.0;
        }
        set.slices.push_back(std::move(s));
    }
    set.parameter = 0.003;
    return set;
}

// The level the test expects at a pixel centre: columns at k / nx of the
// plot width (the last one held), rows spread over the plot height.
double Field(const std::vector<double>& m, int nx, int ny, const SonogramGeometry& g, int px, int py) {
    double u = (px + 0.5 - g.L) / double(g.R - g.L) * nx;
    double v = (py + 0.5 - g.T) / double(g.B - g.T) * (ny - 1);
    u = std::clamp(u, 0.0, nx - 1.0);
    v = std::clamp(v, 0.0, ny - 1.0);
    const int i = std::min(int(u), nx - 2), j = std::min(int(v), ny - 2);
    const double fu = u - i, fv = v - j;
    auto val = [&](int a, int b) { return m[a + nx * b]; };
    return (val(i, j) * (1 - fu) + val(i + 1, j) * fu) * (1 - fv) +
           (val(i, j + 1) * (1 - fu) + val(i + 1, j + 1) * fu) * fv;
}

TEST(CsdPictureTest, EverySonogramPixelHasTheBandOfTheFieldThere) {
    App();
    for (bool lowRes : {true, false}) {
        CsdViewSettings view;
        view.sonograph = true;
        view.lowResolution = lowRes;
        view.magnitudeRange = 40;
        CsdGraphModel model(view);
        ASSERT_TRUE(model.SetCsd(RidgeSet(12, 16)));
        model.SetContourLines(false);
        QImage img(240, 160, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter painter(&img);
            ywin::QPainterCanvas canvas(painter, {0, 0, 240, 160});
            model.Draw(canvas, {0, 0, 240, 160}, false);
        }
        const SonogramGeometry& g = model.Sonogram().Geometry();
        const auto& bands = model.Sonogram().BandColors();
        const int n = lowRes ? 8 : 34;
        ASSERT_EQ(static_cast<int>(bands.size()), n);
        std::map<YColor, int> indexOf;
        for (int i = 0; i < n; ++i) indexOf[bands[i]] = i;
        int nx = 0, ny = 0;
        const CsdScale s = model.Scale();
        const auto m = CsdLevelMatrix(model.Set().slices, s.Bottom(), nx, ny);
        int checked = 0, used = 0;
        std::vector<bool> seen(n, false);
        // Inside the plot less its one-unit clip margin.
        for (int y = g.T + 1; y < g.B - 1; ++y)
            for (int x = g.L + 1; x < g.R - 1; ++x) {
                const auto it = indexOf.find(At(img, x, y));
                ASSERT_NE(it, indexOf.end()) << "pixel " << x << "," << y << " lowRes " << lowRes;
                const double v = Field(m, nx, ny, g, x, y);
                const int want = CsdColorIndex(v, s.Bottom(), s.range, n);
                // A value on a band boundary may round either way.
                const double edge = (v - s.Bottom()) * n / s.range;
                if (std::abs(edge - std::round(edge)) > 1e-9) {
                    ASSERT_EQ(it->second, want)
                        << "pixel " << x << "," << y << " level " << v << " lowRes " << lowRes;
                }
                ++checked;
                if (!seen[it->second]) ++used, seen[it->second] = true;
            }
        EXPECT_GT(checked, 10000);
        EXPECT_GT(used, lowRes ? 5 : 20);  // the picture is not one colour
    }
}

TEST(CsdPictureTest, ColourBarBandsRunFromTheTopColourDown) {
    App();
    CsdViewSettings view;
    view.sonograph = true;
    CsdGraphModel model(view);
    ASSERT_TRUE(model.SetCsd(RidgeSet(12, 16)));
    QImage img(400, 300, QImage::Format_RGB32);
    {
        QPainter painter(&img);
        ywin::QPainterCanvas canvas(painter, {0, 0, 400, 300});
        model.Draw(canvas, {0, 0, 400, 300}, false);
    }
    const SonogramGeometry& g = model.Sonogram().Geometry();
    const auto& bands = model.Sonogram().BandColors();
    const int x = (g.bar.left + g.bar.right) / 2, h = g.bar.bottom - g.bar.top;
    for (int k = 0; k < 34; ++k) {
        const int y = g.bar.top + (2 * k + 1) * h / 68;
        EXPECT_EQ(At(img, x, y), bands[33 - k]) << "band " << k;
    }
    // A second drawing without a change replays what the first made.
    {
        QPainter painter(&img);
        ywin::QPainterCanvas canvas(painter, {0, 0, 400, 300});
        model.Draw(canvas, {0, 0, 400, 300}, false);
    }
    EXPECT_TRUE(model.SonogramReplayed());
    model.SetMagnitudeRange(60);
    {
        QPainter painter(&img);
        ywin::QPainterCanvas canvas(painter, {0, 0, 400, 300});
        model.Draw(canvas, {0, 0, 400, 300}, false);
    }
    EXPECT_FALSE(model.SonogramReplayed());
}

TEST(CsdPictureTest, NearerSlicesHideTheOnesBehind) {
    App();
    auto flat = [](int count) {
        curves::CsdSet set;
        for (int k = 0; k < count; ++k) {
            curves::CsdSlice s;
            s.frequency.Resize(2);
            s.level.Resize(2);
            s.frequency[0] = 200;
            s.frequency[1] = 20000;
            s.level[0] = s.level[1] = 0.0;
            set.slices.push_back(std::move(s));
        }
        set.parameter = 0.003;
        return set;
    };
    auto render = [](const curves::CsdSet& set, WaterfallGeometry& g) {
        CsdGraphModel model;
        model.SetMagnitudeRange(20);
        EXPECT_TRUE(model.SetCsd(set));
        QImage img(600, 400, QImage::Format_RGB32);
        {
            QPainter painter(&img);
            ywin::QPainterCanvas canvas(painter, {0, 0, 600, 400});
            model.Draw(canvas, {0, 0, 600, 400}, false);
        }
        g = model.Waterfall().Geometry();
        return img;
    };
    // The baseline of slice 0, half-way across: an outline alone, inside
    // slice 1 when that is drawn in front of it.
    WaterfallGeometry g1, g2;
    const QImage one = render(flat(1), g1);
    const QImage two = render(flat(2), g2);
    const ywin::YPoint o = g1.SliceOrigin(0);
    const int x = o.x + (g1.R - g1.L - g1.dx) / 2;
    const int y = o.y;
    EXPECT_EQ(At(one, x, y), kDefaultWaterfallOutline);
    ASSERT_EQ(g2.H, g1.H);
    ASSERT_LT(g2.SliceOrigin(1).y - g2.H * 17 / 20, y);  // slice 1 spans that point
    ASSERT_GT(g2.SliceOrigin(1).y, y);
    EXPECT_EQ(At(two, x, y), kDefaultWaterfallFill);
}

}  // namespace
}  // namespace sonbex::views
