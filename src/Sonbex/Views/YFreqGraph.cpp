/*
 * Maps frequencies to plot columns, logarithmically through a LogMapping or linearly through a
 * columns-per-Hz factor, and lays out a logarithmic axis. SetRange fixes the range, the width and
 * the mode that every later ToX, ToF and layout call relies on. GridLines, Ticks and Labels walk
 * decades from DecadeStart with fixed mantissas and keep only the frequencies inside the range.
 * Draw paints that layout onto a YGraphics. YLogScale fits its own mapping by widening it step by
 * step, and DrawSonbexLogo paints a shadowed name in the plot's corner.
 */
#include "Sonbex/Views/YFreqGraph.h"

#include "Platform/NumberText.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sonbex::views {

namespace {
// Lowest exponent: SafeLog returns it for inputs that are too small or unusable, and ToF clamps to
// it.
constexpr double kLnFloor = -87.4982335338;  // ln(1e-38)
// Highest exponent ToF allows, so A·e^30 (about 1.07e13 x A) bounds every frequency it returns.
constexpr double kExpCeiling = 30.0;
}  // namespace

double SafeLog(double f) {
    // The negated test also catches NaN. Only +infinity maps to the top (+87.498); zero,
    // negatives, -infinity, NaN and values below 1e-38 all give -87.498.
    if (!(f >= 1e-38) || !std::isfinite(f)) return f == INFINITY ? -kLnFloor : kLnFloor;
    return std::log(f);
}

double LogMapping::ToXExact(double f) const { return c * (SafeLog(f) - SafeLog(a)) - b; }
int LogMapping::ToX(double f) const {
    // Rounding the two parts separately means a change of b moves every column by the same whole
    // number round(b).
    return RoundHalfAway(c * (SafeLog(f) - SafeLog(a))) - RoundHalfAway(b);
}
double LogMapping::ToF(double x) const {
    // A NaN quotient (for example 0/0 when c is 0) passes through the clamp and is then replaced
    // by exponent 0, which gives f = a. For example, x + b = 0 also yields f = a.
    const double e = std::clamp((x + b) / c, kLnFloor, kExpCeiling);
    return a * std::exp(std::isnan(e) ? 0.0 : e);
}

std::string FrequencyLabel(double f) {
    using platform::FormatFixed;
    // Examples: 0.05 gives "0.05", 0.5 gives "0.5", 250 gives "250", 20000 gives "20K" and 2e6
    // gives "2M".
    if (f < 0.1) return FormatFixed(f, 2);
    if (f < 1.0) return FormatFixed(f, 1);
    if (f < 1000.0) return FormatFixed(f, 0);
    if (f < 1e6) return FormatFixed(f / 1000.0, 0) + "K";
    return FormatFixed(f * 1e-6, 0) + "M";
}

void YFreqGraph::SetRange(double fmin, double fmax, int width, bool logarithmic) {
    // The negated comparisons also reject NaN; ranges beyond 1e30 or below 1e-30 fall back as
    // well.
    if (!(fmin > 0.0) || !(fmax > fmin) || !std::isfinite(fmax) || fmax > 1e30 || fmin < 1e-30) {
        fmin = 20.0;
        fmax = 20000.0;
    }
    fmin_ = fmin;
    fmax_ = fmax;
    // A width of at least 1 keeps linK_ nonzero, so the linear ToF never divides by zero.
    width_ = std::max(width, 1);
    log_ = logarithmic;
    // Example: for 20 to 20000 Hz over 1000 columns, c = 1000 / ln 1000 ≈ 144.76, so ToX(200) =
    // round(144.76 · ln 10) = round(333.3) = 333.
    map_ = {fmin, 0.0, width_ / std::log(fmax / fmin)};
    linK_ = width_ / (fmax - fmin);
}

double YFreqGraph::ToXExact(double f) const {
    if (log_) return map_.ToXExact(f);
    return linK_ * (f - fmin_);
}

int YFreqGraph::ToX(double f) const {
    if (log_) return map_.ToX(f);
    return RoundHalfAway(linK_ * (f - fmin_));
}

double YFreqGraph::ToF(int x) const {
    if (log_) return map_.ToF(x);
    return x / linK_ + fmin_;
}

// Returns the largest power of ten not above fmin_. For fmin_ = 20, d runs 1e-4 … 10, 100 and
// stops at 100, so the result is 10. Below 1e-4 the loop does not run and the result is 1e-5.
double YFreqGraph::DecadeStart() const {
    double d = 0.0001;
    while (d <= fmin_ && d < 1e37) d *= 10.0;
    return d * 0.1;
}

std::vector<GridLine> YFreqGraph::GridLines() const {
    // One line per mantissa per decade; only the 1 x 10^k lines are marked solid.
    static constexpr double kMant[] = {1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<GridLine> out;
    for (double d = DecadeStart(); d < fmax_ && d < 1e38; d *= 10.0)
        for (double m : kMant) {
            const double f = m * d;
            // Strict bounds drop lines on the range edges. For 20 to 20000 Hz, the decade from 10
            // skips 10, 15 and 20 and starts with 30.
            if (f <= fmin_ || f >= fmax_) continue;
            out.push_back({f, ToX(f), m == 1.0});
        }
    return out;
}

// For t = 9 the long tick is 6 and the short tick is 4; any t below 3 gives 2 for both.
int YFreqGraph::LongTick(int t) { return std::max(2, 2 * (t / 3)); }
int YFreqGraph::ShortTick(int t) { return std::max(2, t / 3 + 1); }

std::vector<Tick> YFreqGraph::Ticks(int, const TextWidth& textWidth) const {
    static constexpr double kMant[] = {1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
    // Without a measuring function, no room is kept for "Hz".
    const int unitLeft = width_ - (textWidth ? textWidth("Hz") : 0);
    std::vector<Tick> out;
    for (double d = DecadeStart(); d <= fmax_ && d < 1e38; d *= 10.0)
        for (double m : kMant) {
            const double f = m * d;
            // The small tolerance keeps fmin_ itself when m·d lands a hair below it.
            if (f < fmin_ * (1 - 1e-12) || f > fmax_) continue;
            const int x = ToX(f);
            // Returning rather than skipping is enough because columns only grow with frequency as
            // the loops advance.
            if (x >= unitLeft) return out;  // stops before the unit label
            out.push_back({f, x, m == 1.0 || m == 5.0});
        }
    return out;
}

std::vector<AxisLabel> YFreqGraph::Labels(const TextWidth& textWidth) const {
    static constexpr double kMant[] = {1, 2, 5};
    // Without a measuring function, text is taken as 7 units per character.
    const auto width = [&](std::string_view s) { return textWidth ? textWidth(s) : int(s.size()) * 7; };
    const int unitLeft = width_ - width("Hz");
    std::vector<AxisLabel> out;
    int lastRight = INT_MIN;
    for (double d = DecadeStart(); d <= fmax_ && d < 1e38; d *= 10.0)
        for (double m : kMant) {
            const double f = m * d;
            if (f < fmin_ * (1 - 1e-12) || f > fmax_) continue;
            AxisLabel l{f, FrequencyLabel(f), 0, 0};
            l.width = width(l.text);
            const int x = ToX(f);
            // A label at the range start is shifted left by only a quarter of its width, so it
            // stays near the plot's left edge. For a width of 28 it is shifted by 7 instead of 14.
            const bool atStart = std::fabs(f - fmin_) <= fmin_ * 1e-9;
            l.left = atStart ? x - l.width / 4 : x - l.width / 2;
            if (l.left + l.width >= unitLeft) return out;  // would reach "Hz"
            // Unlike the "Hz" case this only skips, since a later label may still fit further
            // right.
            if (l.left <= lastRight) continue;             // would overlap the previous one
            lastRight = l.left + l.width;
            out.push_back(std::move(l));
        }
    return out;
}

void YFreqGraph::Draw(ywin::YGraphics& g, const ywin::YRect& plot, const Style& style) const {
    using namespace ywin;
    const auto measure = [&g](std::string_view s) { return g.MeasureText(s).width; };
    if (log_ && style.drawGrid) {
        for (const GridLine& l : GridLines()) {
            // With style.solidGrid set, every grid line is solid.
            const bool solid = (l.solid && l.f != fmin_) || style.solidGrid;
            g.SetPen(style.gridColor, 0, solid ? PenStyle::Solid : PenStyle::Dot);
            g.Line(plot.left + l.x, plot.top + 1, plot.left + l.x, plot.bottom);
        }
    }
    g.SetPen(style.axisColor, 0);
    g.Line(plot.left, plot.bottom, plot.right, plot.bottom);
    // A linear axis gets only the baseline: no ticks and no labels.
    if (!log_) return;
    for (const Tick& t : Ticks(style.tickHeight, measure)) {
        const int h = t.isLong ? LongTick(style.tickHeight) : ShortTick(style.tickHeight);
        g.Line(plot.left + t.x, plot.bottom, plot.left + t.x, plot.bottom + h);
    }
    g.SetTextColor(style.axisColor);
    // Labels start one unit below the long tick.
    const int textTop = plot.bottom + LongTick(style.tickHeight) + 1;
    for (const AxisLabel& l : Labels(measure)) g.Text(plot.left + l.left, textTop, l.text);
    g.Text(plot.right, textTop, "Hz", kAlignRight | kAlignTop);
}

void YLogScale::Fit(double fmin, double fmax, int span) {
    // An unusable input leaves the default mapping (a = 1, b = 0, c = 1).
    if (!(fmin > 0.0) || !(fmax > fmin) || !std::isfinite(fmax) || span < 1) {
        map_ = {};
        return;
    }
    // a starts as the largest power of ten not above fmin, found the same way as DecadeStart.
    double a = 0.0001;
    while (a <= fmin && a < 1e37) a *= 10.0;
    a *= 0.1;
    // The top of the scale is ln √(fmin² + fmax²), a little above ln fmax.
    const double top = std::log(std::hypot(fmin, fmax));
    map_ = {a, 0.0, span / (top - std::log(a))};
    // A grows by 0.5 % until the range fills the span; bounded, since
    // C grows without limit as A approaches hypot(fmin, fmax).
    for (int guard = 0; guard < 100000; ++guard) {
        const int used = map_.ToX(fmax) - map_.ToX(fmin);
        // The loop stops once the range fills the span, or when it covers at most one unit.
        if (!(used < span && used > 1)) break;
        map_.a *= 1.005;
        const double rest = top - std::log(map_.a);
        // The loop stops before c would divide by a value that is zero or negative.
        if (!(rest > 0.0)) break;
        map_.c = span / rest;
    }
    // With b = 0, ToX(fmin) is a whole number. Subtracting it makes ToX(fmin) return exactly 0.
    map_.b = map_.ToX(fmin);
}

void DrawSonbexLogo(ywin::YGraphics& g, const ywin::YRect& plot, ywin::YColor colour) {
    using namespace ywin;
    YFont font;
    font.face = "Times New Roman";
    font.bold = true;
    // The font height is 3.7 % of the plot height, with a minimum of 7. For a plot 400 high that
    // gives round(14.8) = 15.
    font.pixelHeight = std::max(7, RoundHalfAway(0.037 * (plot.bottom - plot.top)));
    const YFont old = g.SetFont(font);
    const int x = plot.right - (plot.right - plot.left) / 128 - 1;
    const int y = plot.top + (plot.bottom - plot.top) / 150 + 1;
    // A grey copy is drawn 2 units down and to the right first, then the coloured text on top of
    // it, which gives a shadow.
    const YColor oldText = g.SetTextColor(0xA0A0A0);
    g.Text(x + 2, y + 2, "Sonbex", kAlignRight | kAlignTop);
    g.SetTextColor(colour);
    g.Text(x, y, "Sonbex", kAlignRight | kAlignTop);
    // Restores the caller's text colour and font.
    g.SetTextColor(oldText);
    g.SetFont(old);
}

}  // namespace sonbex::views
