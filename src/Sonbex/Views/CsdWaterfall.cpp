/*
 * Lays out and draws the waterfall of a CSD. Draw sizes the font with CsdFont and CsdCharSize and
 * gets the frame from WaterfallLayout. It then draws the back plane with its level grid, the
 * frequency grid and labels, and the time ticks along the depth line from the back corner to the
 * front corner. Finally it fills each slice's outlines from WaterfallOutlines in slice order, so
 * later slices paint over earlier ones. The geometry carries the log frequency scale fitted during
 * layout, and both the grid and the outlines map through it.
 */
#include "Sonbex/Views/CsdWaterfall.h"

#include <algorithm>
#include <cmath>

namespace sonbex::views {

using ywin::YColor;
using ywin::YPoint;
using ywin::YRect;

ywin::YFont CsdFont(const YRect& rect, const std::string& face, bool bold) {
    ywin::YFont font;
    font.face = face;
    // The height is 0.031 of the rectangle height, rounded, and never below 7 pixels. A 400-pixel
    // rectangle gives 12.
    font.pixelHeight = std::max(7, static_cast<int>(std::lround(0.031 * rect.Height())));
    font.bold = bold;
    return font;
}

void CsdCharSize(ywin::YGraphics& g, int& h, int& w) {
    const ywin::YTextSize digits = g.MeasureText("0123456789");
    h = std::max(1, digits.height);
    // The average width is a tenth of the measured width of the ten digits, rounded. Both results
    // are kept at least 1.
    w = std::max(1, static_cast<int>(std::lround(digits.width / 10.0)));
}

YPoint WaterfallGeometry::SliceOrigin(int k) const {
    const YPoint back = BackCorner(), front = FrontCorner();
    // With no slices there is no fraction to take, so every origin is the back corner.
    if (slices <= 0) return back;
    // Slice 0 sits on the back corner and the last slice one step short of the front corner. With
    // 4 slices, slice 3 sits at 3/4 of the depth line.
    const double f = static_cast<double>(k) / slices;
    return {back.x + static_cast<int>(std::lround((front.x - back.x) * f)),
            back.y + static_cast<int>(std::lround((front.y - back.y) * f))};
}

double WaterfallGeometry::DepthLength() const {
    const YPoint back = BackCorner(), front = FrontCorner();
    return std::hypot(double(front.x - back.x), double(front.y - back.y));
}

WaterfallGeometry WaterfallLayout(const YRect& rect, int h, int w, const CsdScale& scale, int slices,
                                  double fmin, double fmax) {
    WaterfallGeometry g;
    g.charHeight = h;
    g.charWidth = w;
    g.slices = slices;
    // A range of 10 dB or less gets one more character width of left margin.
    g.L = rect.left + (scale.range <= 10 ? 9 : 8) * w + 2;
    g.T = rect.top + h / 2 + 2;
    g.R = rect.right - 7 * w - 2;
    g.B = rect.bottom - 2 * h - h / 2;
    // The depth offset is 12% of the frame width. The back plane is narrower by that much and
    // shifted right.
    g.dx = static_cast<int>(std::lround(0.12 * (g.R - g.L)));
    const int divisions = std::max(1, scale.divisions);
    // Half the frame height is rounded down to a whole multiple of the divisions, so each grid
    // step covers the same number of pixels. For example, 301 pixels and 10 divisions give
    // lround(150.5) = 151, which becomes 150.
    g.H = (static_cast<int>(std::lround(0.5 * (g.B - g.T))) / divisions) * divisions;
    // The layout is not drawable if a division would be under one pixel, the frequency span under
    // 2 pixels, there are no slices, or the range is not positive. Fit is skipped in those cases.
    g.drawable = g.H >= divisions && g.R - g.L - g.dx > 1 && slices > 0 && scale.range > 0;
    if (g.drawable) g.frequency.Fit(fmin, fmax, g.R - g.L - g.dx);
    return g;
}

std::vector<std::vector<YPoint>> WaterfallOutlines(const WaterfallGeometry& g, const CsdScale& scale,
                                                   const curves::CsdSlice& slice, int k) {
    std::vector<std::vector<YPoint>> outlines;
    if (!g.drawable) return outlines;
    const YPoint o = g.SliceOrigin(k);
    const double bottom = scale.Bottom();
    std::vector<YPoint> open;
    // close ends a run: it drops a last point down to the baseline under the final x and stores
    // the polygon.
    auto close = [&] {
        if (open.empty()) return;
        open.push_back({open.back().x, o.y});
        outlines.push_back(std::move(open));
        open.clear();
    };
    const int n = std::min(slice.frequency.Size(), slice.level.Size());
    for (int i = 0; i < n; ++i) {
        const double level = slice.level.Data()[i];
        const int x = o.x + g.frequency.Map(slice.frequency.Data()[i]);
        // Far above the top is clipped anyway; keep the arithmetic in range.
        const double height = std::isfinite(level) ? std::min(level - bottom, 8.0 * scale.range) : -1.0;
        // Pixels per dB are H / range. With H = 150 and a range of 50, a level 20 dB above the
        // bottom lands 60 pixels above the baseline.
        const int y = o.y - static_cast<int>(std::lround(height * g.H / scale.range));
        // The negated test also treats a NaN height as below the baseline.
        if (!(height >= 0.0) || y > o.y) {
            close();
            continue;
        }
        // A new run opens with a baseline point under its first sample. Consecutive samples on the
        // same pixel are kept only once.
        if (open.empty()) open.push_back({x, o.y});
        const YPoint p{x, y};
        if (!(open.back() == p)) open.push_back(p);
    }
    close();
    return outlines;
}

void YWaterfall::Draw(ywin::YGraphics& g, const YRect& rect, bool printing,
                      const std::vector<curves::CsdSlice>& slices) {
    const ywin::YFont normal = CsdFont(rect, graph_.face);
    g.SetFont(normal);
    int h = 0, w = 0;
    CsdCharSize(g, h, w);
    double fmin = 0, fmax = 0;
    if (!slices.empty() && slices[0].frequency.Size() > 0) {
        fmin = slices[0].frequency.Min();
        fmax = slices[0].frequency.Max();
    }
    geometry_ = WaterfallLayout(rect, h, w, scale_, static_cast<int>(slices.size()), fmin, fmax);
    const WaterfallGeometry& G = geometry_;
    const YColor text = printing ? 0x000000 : graph_.text;
    g.FillRect(rect, printing ? 0xFFFFFF : graph_.area);
    // When the layout is not drawable or slice 0 spans no frequency, only the cleared background
    // is drawn.
    if (!G.drawable || !(fmax > fmin)) return;

    const ywin::PenStyle gridStyle = graph_.solidGrid ? ywin::PenStyle::Solid : ywin::PenStyle::Dot;
    const YColor grid = printing ? 0x000000 : graph_.grid;
    g.SetTextColor(text);
    g.SetHollowBrush();

    // The back plane, its floor edges and its level grid.
    const YRect plane = G.BackPlane();
    const YPoint back = G.BackCorner(), front = G.FrontCorner();
    g.SetPen(grid, 1, ywin::PenStyle::Solid);
    g.Rectangle({plane.left, plane.top, plane.right + 1, plane.bottom + 1});
    // These are the floor edges: the depth line from the back corner to the front corner, and two
    // lines to the right end of the front baseline, one from the plane's bottom-right corner and
    // one from the front corner.
    g.Line(back.x, back.y, front.x, front.y);
    g.Line(plane.right, plane.bottom, plane.right - G.dx, G.B);
    g.Line(front.x, front.y, G.R - G.dx, G.B);
    g.SetPen(grid, 1, gridStyle);
    const int div = std::max(1, scale_.divisions);
    for (int i = 0; i <= div; ++i) {
        // Only inner divisions get a grid line, since the plane's frame supplies the outer two.
        // Every division, both ends included, gets a level label.
        const int y = plane.bottom - i * G.H / div;
        if (i > 0 && i < div) g.Line(plane.left, y, plane.right, y);
        const std::string label = CsdNumberLabel(scale_.Bottom() + i * scale_.range / div, 2);
        g.Text(plane.left - 3, y, label, ywin::kAlignRight | ywin::kAlignVCenter);
    }
    g.Text(plane.left - 3, plane.top - h / 2 - 1, "dB", ywin::kAlignRight | ywin::kAlignBottom);

    // Frequency grid on the back plane, labels under the front baseline.
    const auto lines = CsdFrequencyLines(fmin, fmax);
    const int hzX = G.R - G.dx + w;
    g.Text(hzX, G.B + 2, "Hz", ywin::kAlignLeft | ywin::kAlignTop);
    // Labelling stops for good at the first label whose half width would reach the Hz text.
    bool labelling = true;
    for (const auto& line : lines) {
        const int x = G.frequency.Map(line.frequency);
        // x = 0 is the plane's left edge, which the frame already draws.
        if (x > 0) g.Line(plane.left + x, plane.top, plane.left + x, plane.bottom);
        if (!line.labelled || !labelling) continue;
        const int half = g.MeasureText(line.label).width / 2;
        if (G.L + x + half >= hzX) {
            labelling = false;
            continue;
        }
        g.Text(G.L + x, G.B + 2, line.label, ywin::kAlignHCenter | ywin::kAlignTop);
    }

    // Time labels along the depth line.
    const double depth = G.DepthLength();
    if (length_ > 0.0 && depth > 0.0) {
        // Ticks must be at least 1.2 character heights apart along the depth line, with the plane
        // width as the limit.
        const double tau = CsdTimeStep(depth, length_, 1.2 * h, plane.Width());
        std::vector<double> times;
        for (int k = 0; k < 1000; ++k) {
            const double t = k * tau;
            if (!(t <= 1.01 * length_)) break;
            times.push_back(t);
        }
        g.SetPen(grid, 1, ywin::PenStyle::Solid);
        for (std::size_t k = 0; k < times.size(); ++k) {
            const double f = times[k] / length_;
            // Each tick sits at its time's fraction of the depth line, the same interpolation
            // SliceOrigin uses.
            const int x = back.x + static_cast<int>(std::lround((front.x - back.x) * f));
            const int y = back.y + static_cast<int>(std::lround((front.y - back.y) * f));
            g.Line(x - 3, y, x, y);
            std::string label = CsdNumberLabel(times[k] * 1000.0, 2);
            // Only the last label carries the unit.
            if (k + 1 == times.size()) label += " ms";
            // Below its tick, so the first label stays clear of the level scale.
            g.Text(x - 5, y + 1, label, ywin::kAlignRight | ywin::kAlignTop);
        }
    }

    // The slices, back to front.
    g.SetClip({G.L, G.T, G.R + 1, G.B + 1});
    g.SetPen(printing ? 0x000000 : outline_, 1, ywin::PenStyle::Solid);
    g.SetBrush(printing ? 0xFFFFFF : fill_);
    // Drawn in slice order, so later slices, nearer the front, fill over earlier ones. Runs of
    // fewer than three points make no area and are skipped.
    for (int k = 0; k < static_cast<int>(slices.size()); ++k)
        for (const auto& outline : WaterfallOutlines(G, scale_, slices[k], k))
            if (outline.size() >= 3) g.Canvas().Polygon(outline);
    g.ResetClip();
}

}  // namespace sonbex::views
