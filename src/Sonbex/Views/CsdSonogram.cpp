/*
 * Draws the sonogram of a CSD. Draw measures the font, gets the plot and colour bar from
 * SonogramLayout, and paints the frame and the frequency and time axes. It then fills the plot
 * with a raster in which each pixel takes the band colour of the level matrix interpolated at its
 * centre, and the contour engine draws level lines over it with the dimmed pens. ColumnAt, RowAt
 * and Bilinear serve both the raster and SonogramFieldAt, so a queried value matches the painted
 * one. The raster and the contour cache survive between calls and are replayed while the plot, the
 * printing and low-resolution flags and the dirty flag stay unchanged.
 */
#include "Sonbex/Views/CsdSonogram.h"

#include <algorithm>
#include <cmath>

namespace sonbex::views {

using ywin::YColor;
using ywin::YRect;

const std::array<YColor, kSonogramColors>& SonogramScreenColors() {
    // The static table is built on the first call and lives for the rest of the program. Draw
    // indexes it by band, either directly or through kLowResEntries.
    static const std::array<YColor, kSonogramColors> table = {
        0xFF0000, 0xFF1E00, 0xFF3D00, 0xFF5C00, 0xFF7B00, 0xFF9A00, 0xFFB900, 0xFFD800, 0xFFF700,
        0xE8FF00, 0xC9FF00, 0xAAFF00, 0x8CFF00, 0x6DFF00, 0x4EFF00, 0x2FFF00, 0x10FF00, 0x00FF0F,
        0x00FF2E, 0x00FF4D, 0x00FF6C, 0x00FF8B, 0x00FFAA, 0x00FFC8, 0x00FFE7, 0x00F8FF, 0x00D9FF,
        0x00BAFF, 0x009BFF, 0x007CFF, 0x005DFF, 0x003EFF, 0x001FFF, 0x0000DC};
    return table;
}

const std::array<YColor, kSonogramColors>& SonogramPrintColors() {
    static const std::array<YColor, kSonogramColors> table = {
        0x1C1C1C, 0x2D2D2D, 0x404040, 0x525252, 0x646464, 0x767676, 0x898989, 0x9B9B9B, 0xADADAD,
        0xAFAFAF, 0xACACAC, 0xA9A9A9, 0xA5A5A5, 0xA2A2A2, 0x9F9F9F, 0x9B9B9B, 0x989898, 0x9A9A9A,
        0xA4A4A4, 0xADADAD, 0xB6B6B6, 0xC0C0C0, 0xC9C9C9, 0xD2D2D2, 0xDBDBDB, 0xDEDEDE, 0xCCCCCC,
        0xBABABA, 0xA7A7A7, 0x959595, 0x838383, 0x717171, 0x5E5E5E, 0x3C3C3C};
    return table;
}

std::array<YColor, kSonogramColors> DimmedColors(const std::array<YColor, kSonogramColors>& table,
                                                 bool grey) {
    std::array<YColor, kSonogramColors> out{};
    // floor(v * 0.92 + 0.5) rounds half up. For example, 255 gives 234.6 + 0.5 = 235.1, which
    // becomes 235, and 100 gives 92.5, which becomes 92.
    auto dim = [](int v) { return static_cast<int>(std::floor(v * 0.92 + 0.5)); };
    for (int i = 0; i < kSonogramColors; ++i) {
        const YColor c = table[i];
        if (grey) {
            // In grey mode only the red channel is read and copied to all three, so a grey input
            // stays grey.
            const int v = dim(ywin::RedOf(c));
            out[i] = ywin::Rgb(v, v, v);
        } else {
            out[i] = ywin::Rgb(dim(ywin::RedOf(c)), dim(ywin::GreenOf(c)), dim(ywin::BlueOf(c)));
        }
    }
    return out;
}

SonogramGeometry SonogramLayout(const YRect& rect, int h, int w, double fmin, double fmax) {
    SonogramGeometry g;
    g.charHeight = h;
    g.charWidth = w;
    // The left margin leaves seven average character widths plus 2 pixels for the frequency
    // labels. With w = 8 and rect.left = 0, L = 58. The right margin keeps ten widths for the
    // colour bar and its labels.
    g.L = rect.left + 7 * w + 2;
    g.T = rect.top + h / 2 + 2;
    g.R = rect.right - 10 * w;
    // The bottom margin is (3h)/2 + h/2 in integer arithmetic. h = 13 gives 19 + 6 = 25 pixels for
    // the time labels.
    g.B = rect.bottom - (3 * h) / 2 - h / 2;
    // The bar starts half a character right of the plot, is two characters wide, and spans the
    // plot height plus one pixel above it.
    g.bar = {g.R + w / 2, g.T - 1, g.R + w / 2 + 2 * w, g.B};
    // Fit runs only when the plot is at least 2 pixels high. Otherwise frequency keeps its default
    // mapping, and Draw returns before using it.
    if (g.B - g.T > 1) g.frequency.Fit(fmin, fmax, g.B - g.T);
    return g;
}

namespace {

// Where a pixel centre falls between the columns and rows of the matrix.
double ColumnAt(const SonogramGeometry& g, int nx, int px) {
    // u runs from 0 at the left edge to nx at the right, so slice k's column sits at k/nx of the
    // width. The clamp to nx-1 holds the last slice across its final stretch to the right edge.
    // For example, with nx = 4 and a width of 100, the pixel centre at 62.5 gives u = 2.5.
    const double u = (px + 0.5 - g.L) / double(g.R - g.L) * nx;
    return std::clamp(u, 0.0, double(nx - 1));
}
double RowAt(const SonogramGeometry& g, int ny, int py) {
    // Rows spread over ny-1 intervals, so row 0 lies on the top edge and row ny-1 on the bottom
    // edge. With ny = 5 and a height of 100, the centre at 50.5 gives v = 2.02.
    const double v = (py + 0.5 - g.T) / double(g.B - g.T) * (ny - 1);
    return std::clamp(v, 0.0, double(ny - 1));
}

double Bilinear(const std::vector<double>& m, int nx, int ny, double u, double v) {
    // Capping at nx-2 and ny-2 keeps i0+1 and j0+1 inside the matrix. At u = nx-1 this gives i0 =
    // nx-2 and fu = 1, which is exactly the last column. Both callers make sure nx and ny are at
    // least 2 first.
    const int i0 = std::min(static_cast<int>(u), nx - 2), j0 = std::min(static_cast<int>(v), ny - 2);
    const double fu = u - i0, fv = v - j0;
    const std::size_t r0 = static_cast<std::size_t>(nx) * j0, r1 = r0 + nx;
    const double a = m[r0 + i0], b = m[r0 + i0 + 1], c = m[r1 + i0], d = m[r1 + i0 + 1];
    // Blends along each of the two rows by fu, then between the rows by fv.
    return (a * (1 - fu) + b * fu) * (1 - fv) + (c * (1 - fu) + d * fu) * fv;
}

}  // namespace

double SonogramFieldAt(const std::vector<double>& matrix, int nx, int ny, const SonogramGeometry& g, int px,
                       int py) {
    // With fewer than two columns or rows there is nothing to interpolate between, so 0.0 is
    // returned without reading the matrix.
    if (nx < 2 || ny < 2) return 0.0;
    return Bilinear(matrix, nx, ny, ColumnAt(g, nx, px), RowAt(g, ny, py));
}

// Both dimmed tables are computed once per object. The print one goes through the grey path.
YSonogram::YSonogram()
    : dimScreen_(DimmedColors(SonogramScreenColors(), false)),
      dimPrint_(DimmedColors(SonogramPrintColors(), true)) {}

void YSonogram::Draw(ywin::YGraphics& g, const YRect& rect, bool printing,
                     const std::vector<curves::CsdSlice>& slices, bool lowResolution) {
    // Cleared first, so every early return reports that nothing was replayed.
    replayed_ = false;
    g.SetFont(CsdFont(rect, graph_.face));
    int h = 0, w = 0;
    CsdCharSize(g, h, w);
    double fmin = 0, fmax = 0;
    // The frequency range comes from slice 0 alone, the same slice whose points set the rows of
    // CsdLevelMatrix.
    if (!slices.empty() && slices[0].frequency.Size() > 0) {
        fmin = slices[0].frequency.Min();
        fmax = slices[0].frequency.Max();
    }
    geometry_ = SonogramLayout(rect, h, w, fmin, fmax);
    const SonogramGeometry& G = geometry_;
    g.FillRect(rect, printing ? 0xFFFFFF : graph_.area);
    // A plot under 2 pixels in either direction leaves only the cleared background. The cached
    // raster and the last-state fields are not touched.
    if (G.R - G.L < 2 || G.B - G.T < 2) return;
    const YRect plot{G.L, G.T, G.R, G.B};
    const YColor text = printing ? 0x000000 : graph_.text;
    g.SetTextColor(text);
    g.FillRect(plot, printing ? 0x141414 : 0xDC0000);
    g.SetPen(text, 1, ywin::PenStyle::Solid);
    g.SetHollowBrush();
    g.Rectangle({plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1});

    // Frequency axis, upwards.
    if (fmax > fmin) {
        for (const auto& line : CsdFrequencyLines(fmin, fmax)) {
            // Map measures upwards from the plot bottom, so its result is subtracted from B.
            const int y = G.B - G.frequency.Map(line.frequency);
            g.Line(G.L - (line.labelled ? 5 : 3), y, G.L - 1, y);
            if (line.labelled) g.Text(G.L - 7, y, line.label, ywin::kAlignRight | ywin::kAlignVCenter);
        }
        g.Text(G.L - 7, G.B + 2, "Hz", ywin::kAlignRight | ywin::kAlignTop);
    }
    // Time axis, across.
    const int width = G.R - G.L;
    if (length_ > 0.0) {
        // Labels must be at least three character heights apart across the plot width, and the
        // width also limits the step's distance.
        const double tau = CsdTimeStep(width, length_, 3.0 * h, width);
        std::vector<int> xs;
        for (int k = 0; k < 1000; ++k) {
            const double t = k * tau;
            // The 1% margin lets the final label through when rounding puts the last multiple just
            // past the length. The negated test also ends the loop on NaN.
            if (!(t <= 1.01 * length_)) break;
            const int x = G.L + static_cast<int>(std::lround(t / length_ * width));
            g.Line(x, G.B + 1, x, G.B + 4);
            g.Text(x, G.B + 5, CsdNumberLabel(t * 1000.0, 2), ywin::kAlignHCenter | ywin::kAlignTop);
            xs.push_back(x);
        }
        // "ms" goes midway between the last two ticks, or two characters right of a lone tick, or
        // at the plot's left edge when there are no ticks.
        const int msX =
            xs.size() >= 2 ? (xs[xs.size() - 2] + xs.back()) / 2 : (xs.empty() ? G.L : xs.back() + 2 * w);
        g.Text(msX, G.B + 5, "ms", ywin::kAlignHCenter | ywin::kAlignTop);
    }

    // The bands and the colour bar.
    const int n = lowResolution ? kSonogramLowResColors : kSonogramColors;
    const auto& full = printing ? SonogramPrintColors() : SonogramScreenColors();
    const auto& dimmed = printing ? dimPrint_ : dimScreen_;
    // Rebuilt on every Draw, so BandColors reports the last drawing's colours even when the raster
    // is replayed.
    bands_.assign(n, 0);
    std::vector<YColor> pens(n);
    for (int i = 0; i < n; ++i) {
        const int entry = lowResolution ? kLowResEntries[i] : i;
        bands_[i] = full[entry];
        pens[i] = dimmed[entry];
    }
    const YRect bar = G.bar;
    const int barHeight = bar.bottom - bar.top;
    int lastLabel = -1000000;
    for (int k = 0; k < n; ++k) {
        // Integer division spreads the remainder pixels over the bands. Band k from the top takes
        // colour n-1-k, which puts the highest level at the top. Each label shows the level at its
        // band's top edge and is skipped until it sits at least one character height below the
        // previous one.
        const int y0 = bar.top + k * barHeight / n, y1 = bar.top + (k + 1) * barHeight / n;
        g.FillRect({bar.left, y0, bar.right, y1}, bands_[n - 1 - k]);
        if (y0 - lastLabel >= h) {
            g.Text(bar.right + w / 2, y0, CsdNumberLabel(scale_.top - k * scale_.range / n, 1),
                   ywin::kAlignLeft | ywin::kAlignVCenter);
            lastLabel = y0;
        }
    }
    g.SetHollowBrush();
    g.Rectangle({bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1});
    g.Text((bar.left + bar.right) / 2, bar.bottom + 2, "dB", ywin::kAlignHCenter | ywin::kAlignTop);

    g.SetClip({plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1});
    // The cache is valid only if no setter marked the object dirty and the plot rectangle and both
    // flags match the last build.
    const bool same =
        !dirty_ && lastPrinting_ == printing && lastLowRes_ == lowResolution && lastPlot_ == plot;
    if (same) {
        replayed_ = true;
        if (raster_.IsValid()) g.OpaqueBitmap(raster_, plot);
        // Replays the cached raster and the contour engine's cached lines without recomputing the
        // matrix.
        contour_.Draw(g, {}, 0, 0, 0, true);
        g.ResetClip();
        return;
    }
    // Both caches are emptied before rebuilding, so a build that fails the size checks leaves
    // nothing stale behind to replay.
    raster_ = {};
    contour_.ClearCache();
    int nx = 0, ny = 0;
    const double bottom = scale_.Bottom();
    const std::vector<double> matrix = CsdLevelMatrix(slices, bottom, nx, ny);
    // Bilinear needs at least a 2 x 2 matrix, and CsdColorIndex needs a positive range.
    if (nx >= 2 && ny >= 2 && scale_.range > 0) {
        raster_.width = plot.Width();
        raster_.height = plot.Height();
        raster_.pixels.resize(static_cast<std::size_t>(raster_.width) * raster_.height);
        std::vector<double> us(raster_.width);
        // Column positions depend only on x, so they are computed once for all rows.
        for (int x = 0; x < raster_.width; ++x) us[x] = ColumnAt(G, nx, plot.left + x);
        for (int y = 0; y < raster_.height; ++y) {
            const double v = RowAt(G, ny, plot.top + y);
            YColor* row = raster_.pixels.data() + static_cast<std::size_t>(y) * raster_.width;
            for (int x = 0; x < raster_.width; ++x)
                row[x] = bands_[CsdColorIndex(Bilinear(matrix, nx, ny, us[x], v), bottom, scale_.range, n)];
        }
        g.OpaqueBitmap(raster_, plot);
        if (lines_) {
            // The level lines use the dimmed entries that match the band colours, over the same
            // bottom and range as the raster.
            contour_.SetBands(pens, bottom, scale_.range);
            contour_.SetTarget(plot);
            contour_.DrawLevels(g, matrix, nx, ny, n, false);
        } else {
            contour_.Draw(g, {}, 0, 0, 0, false);  // an empty cache to replay
        }
    } else {
        contour_.Draw(g, {}, 0, 0, 0, false);
    }
    g.ResetClip();
    // Recorded only after a full build, so the next Draw with the same inputs replays it.
    lastPrinting_ = printing;
    lastLowRes_ = lowResolution;
    lastPlot_ = plot;
    dirty_ = false;
}

}  // namespace sonbex::views
