/*
 * Lays out, draws and answers cursor and menu queries for the document's impedance set, with the
 * free-air and loaded curves either over a logarithmic frequency axis or as a Nyquist plot. Layout
 * derives every scale from the curves that are switched on and from the zoom state, and Draw,
 * DrawNyquist, Zoom and Readout each rebuild it from the same area, so pixels and values stay
 * consistent between them. Options persist through Load and Save in one settings section; Smooth
 * and the options change the set or the view, and only Smooth marks the document modified.
 */
#include "Sonbex/Views/ImpedanceGraphModel.h"

#include "Platform/SettingsStore.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/GraphReadouts.h"
#include "YLib/YSmooth.h"
#include "YLib/YText.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sonbex::views {

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// Leaves v untouched when the key is absent, so the field keeps its default.
void GetBool(const platform::SettingsStore& s, const char* name, bool& v) {
    std::int32_t i = 0;
    if (s.GetInt(kImpedanceGraphSection, name, i)) v = i != 0;
}
// Masks to 24 bits so that only the colour bytes of the stored integer are kept.
void GetColour(const platform::SettingsStore& s, const char* name, ywin::YColor& v) {
    std::int32_t i = 0;
    if (s.GetInt(kImpedanceGraphSection, name, i)) v = static_cast<ywin::YColor>(i) & 0xFFFFFF;
}

// A curve is drawn or scanned only when it matches the frequency axis point for point and has at
// least two points.
bool Usable(const YDoubleVec& v, int n) { return v.Size() == n && n >= 2; }

}  // namespace

void ImpedanceGraphOptions::Load(const platform::SettingsStore& s) {
    GetBool(s, "Magnitude Free Air", freeMagnitude);
    GetBool(s, "Phase Free Air", freePhase);
    GetBool(s, "Magnitude Loaded", loadedMagnitude);
    GetBool(s, "Phase Loaded", loadedPhase);
    GetBool(s, "Log Magnitude", logMagnitude);
    GetColour(s, "Magnitude Color", magnitudeColour);
    GetColour(s, "Phase Color", phaseColour);
    GetBool(s, "Nyquist Plot", nyquist);
    GetColour(s, "Nyquist Cursor Color", nyquistCursorColour);
    GetBool(s, "Grid Visible", grid);
}

void ImpedanceGraphOptions::Save(platform::SettingsStore& s) const {
    const char* k = kImpedanceGraphSection;
    s.SetInt(k, "Magnitude Free Air", freeMagnitude);
    s.SetInt(k, "Phase Free Air", freePhase);
    s.SetInt(k, "Magnitude Loaded", loadedMagnitude);
    s.SetInt(k, "Phase Loaded", loadedPhase);
    s.SetInt(k, "Log Magnitude", logMagnitude);
    s.SetInt(k, "Magnitude Color", static_cast<std::int32_t>(magnitudeColour));
    s.SetInt(k, "Phase Color", static_cast<std::int32_t>(phaseColour));
    s.SetInt(k, "Nyquist Plot", nyquist);
    s.SetInt(k, "Nyquist Cursor Color", static_cast<std::int32_t>(nyquistCursorColour));
    s.SetInt(k, "Grid Visible", grid);
}

bool ImpedanceGraphModel::HasLoaded() const {
    const auto& s = Set();
    return s.hasLoaded && Usable(s.loadedMagnitude, s.frequency.Size()) &&
           Usable(s.loadedPhase, s.frequency.Size());
}

// Divides the point count by the number of octaves spanned: 200 points from 20 Hz to 20480 Hz span
// 10 octaves and give 20. A non-positive lowest frequency or a flat axis yields 0, which makes
// Smooth refuse any fraction.
int ImpedanceGraphModel::PointsPerOctave() const {
    const YDoubleVec& f = Set().frequency;
    if (f.Size() < 2) return 0;
    double fmin = 0.0, fmax = 0.0;
    f.MinMax(fmin, fmax);
    if (!(fmin > 0.0) || !(fmin < fmax)) return 0;
    return static_cast<int>(std::round(f.Size() / std::log2(fmax / fmin)));
}

bool ImpedanceGraphModel::Smooth(int fraction, int method) {
    // The fraction must be finer than the axis resolution: with 20 points per octave only 1 to 19
    // pass.
    if (fraction < 1 || fraction >= PointsPerOctave()) return false;
    curves::ImpedanceSet& set = Set();
    // Taken before smoothing so that the loaded curves are treated only when they are present and
    // match the axis.
    const bool loaded = HasLoaded();
    const YSmooth smooth;
    // Work on copies so that a failure leaves the set as it was.
    YDoubleVec mag = set.magnitude, ph = set.phase, loadedMag, loadedPh;
    bool ok = smooth.Smooth(set.frequency, mag, fraction, method, true) &&
              smooth.Smooth(set.frequency, ph, fraction, method, false);
    if (ok && loaded) {
        loadedMag = set.loadedMagnitude;
        loadedPh = set.loadedPhase;
        ok = smooth.Smooth(set.frequency, loadedMag, fraction, method, true) &&
             smooth.Smooth(set.frequency, loadedPh, fraction, method, false);
    }
    if (!ok) return false;
    set.magnitude = std::move(mag);
    set.phase = std::move(ph);
    if (loaded) {
        set.loadedMagnitude = std::move(loadedMag);
        set.loadedPhase = std::move(loadedPh);
    }
    // Reached only when every curve succeeded; a failure returns earlier with the set and the
    // modified flag untouched.
    doc_.SetModified(true);
    return true;
}

ImpedanceLayout ImpedanceGraphModel::Layout(const ywin::YRect& area) const {
    ImpedanceLayout l;
    const auto& s = Set();
    const int n = s.frequency.Size();
    // Every range starts empty (lo = +inf, hi = -inf), so the test lo <= hi later tells whether
    // any finite point was seen.
    double zlo = std::numeric_limits<double>::infinity(), zhi = -zlo;
    double plo = zlo, phi = -zlo;
    double rlo = zlo, rhi = -zlo, ilo = zlo, ihi = -zlo;
    // Only curves whose magnitude or phase is switched on widen their own range; the Nyquist
    // extents grow from a curve when either of its parts is on.
    const auto scan = [&](const YDoubleVec& m, const YDoubleVec& p, bool mag, bool ph) {
        if (!Usable(m, n) || !Usable(p, n)) return;
        for (int i = 0; i < n; ++i) {
            const double z = m.Data()[i], a = p.Data()[i];
            if (!std::isfinite(z) || !std::isfinite(a)) continue;
            if (mag) zlo = std::min(zlo, z), zhi = std::max(zhi, z);
            if (ph) plo = std::min(plo, a * kDeg), phi = std::max(phi, a * kDeg);
            if (mag || ph) {
                const double re = z * std::cos(a), im = z * std::sin(a);
                rlo = std::min(rlo, re), rhi = std::max(rhi, re), ilo = std::min(ilo, im),
                ihi = std::max(ihi, im);
            }
        }
    };
    scan(s.magnitude, s.phase, options.freeMagnitude, options.freePhase);
    if (HasLoaded()) scan(s.loadedMagnitude, s.loadedPhase, options.loadedMagnitude, options.loadedPhase);
    // Defaults when nothing visible was finite: 1 to 10 ohms and -90 to 90 degrees.
    if (!(zlo <= zhi)) zlo = 1.0, zhi = 10.0;
    if (!(plo <= phi)) plo = -90.0, phi = 90.0;
    l.magnitude = CalcScale::PositiveRange(zlo, zhi);
    if (options.logMagnitude)
        l.magnitudeAxis = ValueAxis{std::log10(l.magnitude.lo), std::log10(l.magnitude.hi), 1, 1, true};
    else {
        // A linear scale starts at zero when the minimum is below a quarter of the maximum: 3 to
        // 40 ohms becomes 0 to 40, while 12 to 40 stays as it is.
        const double lo = l.magnitude.lo < 0.25 * l.magnitude.hi ? 0.0 : l.magnitude.lo;
        const ValueRange r = CalcScale::AmplitudeRange(lo, l.magnitude.hi);
        l.magnitudeAxis = ValueAxis{lo, l.magnitude.hi, GridDivisions(lo, l.magnitude.hi, r.step), 1, true};
    }
    // Phases that fit within +-90 degrees keep a fixed axis with 6 divisions of 30 degrees;
    // otherwise the axis follows the data.
    if (plo >= -90.0 && phi <= 90.0)
        l.phaseAxis = ValueAxis{-90.0, 90.0, 6, 1, true};
    else {
        const ValueRange r = CalcScale::AmplitudeRange(plo, phi);
        l.phaseAxis = ValueAxis{r.lo, r.hi, GridDivisions(r.lo, r.hi, r.step), 1, true};
    }
    if (!(rlo <= rhi)) rlo = 0.0, rhi = 1.0, ilo = -0.5, ihi = 0.5;
    l.nyquist = CalcScale::Nyquist(rlo, rhi, ilo, ihi);

    // The Nyquist plot needs equal real and imaginary scales, so the plot becomes a square of the
    // smaller side, centred horizontally and aligned to the top.
    if (options.nyquist) {
        ywin::YRect p = PlotRect(area, 1, 0);
        const int side = std::min(p.Width(), p.Height());
        p.left += (p.Width() - side) / 2;
        p.right = p.left + side;
        p.bottom = p.top + side;
        l.plot = p;
    } else {
        l.plot = PlotRect(area, 1, 1);
    }
    l.magnitudeAxis.length = l.phaseAxis.length = l.plot.Height();
    // The frequency axis spans the first and last sample, or 20 Hz to 20 kHz when there is no
    // usable axis.
    double f0 = n >= 2 ? s.frequency.Data()[0] : 20.0, f1 = n >= 2 ? s.frequency.Data()[n - 1] : 20000.0;
    // Zoom applies only to the frequency plot. top and bottom are fractions of the plot height
    // from its top edge: on a 0 to 100 axis, top 0.25 and bottom 0.75 give 25 to 75.
    if (zoom_ && !options.nyquist) {
        f0 = zoom_->f0, f1 = zoom_->f1;
        for (ValueAxis* a : {&l.magnitudeAxis, &l.phaseAxis}) {
            const double lo = a->lo, span = a->hi - a->lo;
            a->hi = lo + span * (1.0 - zoom_->top);
            a->lo = lo + span * (1.0 - zoom_->bottom);
        }
    }
    l.freq.SetRange(f0, f1, l.plot.Width(), true);
    return l;
}

double ImpedanceGraphModel::MagnitudeRow(const ImpedanceLayout& l, double ohms) const {
    // Values at or below 1e-30 ohm map to the row of 1e-30, keeping the logarithm finite for zero
    // or negative magnitudes.
    if (options.logMagnitude) return l.magnitudeAxis.ToPixelExact(ohms > 1e-30 ? std::log10(ohms) : -30.0);
    return l.magnitudeAxis.ToPixelExact(ohms);
}

void ImpedanceGraphModel::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned) {
    using namespace ywin;
    g.FillRect(area, style.background);
    const ImpedanceLayout l = Layout(area);
    if (options.nyquist) {
        DrawNyquist(g, l);
        return;
    }
    YFreqGraph::Style fs;
    fs.gridColor = style.gridColor;
    fs.axisColor = style.axisColor;
    fs.drawGrid = options.grid;
    l.freq.Draw(g, l.plot, fs);
    // The logarithmic axis is drawn here instead of by DrawValueAxis.
    if (options.logMagnitude) {
        // Labels and lines at 1, 2, 5 x 10^k between bottom and top.
        g.SetTextColor(style.axisColor);
        g.SetPen(style.axisColor, 0);
        g.Line(l.plot.left, l.plot.top, l.plot.left, l.plot.bottom);
        // Steps one decade at a time from the bottom and tries 1, 2 and 5 times that decade; the
        // tolerances absorb rounding. From 2 to 200 ohms: 1 is rejected, then 2, 5, 10, 20, 50,
        // 100 and 200 are labelled, and 500 is rejected.
        for (double d = l.magnitude.lo; d <= l.magnitude.hi * 1.0001; d *= 10.0)
            for (double m : {1.0, 2.0, 5.0}) {
                const double v = m * std::pow(10.0, std::floor(std::log10(d) + 1e-9));
                if (v < l.magnitude.lo * 0.9999 || v > l.magnitude.hi * 1.0001) continue;
                const int y = l.plot.top + RoundHalfAway(MagnitudeRow(l, v));
                if (options.grid) {
                    g.SetPen(style.gridColor, 0, PenStyle::Dot);
                    g.Line(l.plot.left + 1, y, l.plot.right, y);
                    g.SetPen(style.axisColor, 0);
                }
                g.Text(l.plot.left - 6, y, AxisNumber(v, v / 10.0), kAlignRight | kAlignVCenter);
            }
    } else {
        DrawValueAxis(g, l.plot, l.magnitudeAxis, l.plot.left, true, "Ohms", style.axisColor, options.grid,
                      style);
    }
    DrawValueAxis(g, l.plot, l.phaseAxis, l.plot.right, false, "Phase (deg)", style.axisColor, false, style);

    const auto& s = Set();
    const int n = s.frequency.Size();
    std::vector<double> xs(n), ys(n);
    // The x positions are computed once and shared by all curves; ys is overwritten for each
    // curve.
    for (int i = 0; i < n; ++i) xs[i] = l.freq.ToXExact(s.frequency.Data()[i]);
    DecimatedLine line;
    g.SetClip(l.plot);
    const auto curve = [&](const YDoubleVec& v, bool phase, YColor colour, PenStyle pen) {
        if (!Usable(v, n)) return;
        for (int i = 0; i < n; ++i)
            ys[i] = phase ? l.phaseAxis.ToPixelExact(v.Data()[i] * kDeg) : MagnitudeRow(l, v.Data()[i]);
        line.Build(xs.data(), ys.data(), n, l.plot.Width(), l.plot.left, l.plot.top);
        g.SetPen(colour, 0, pen);
        g.Canvas().Polyline(line.Points());
    };
    // Free-air curves are drawn solid and loaded curves dashed, in the same magnitude and phase
    // colours.
    if (options.freeMagnitude) curve(s.magnitude, false, options.magnitudeColour, PenStyle::Solid);
    if (options.freePhase) curve(s.phase, true, options.phaseColour, PenStyle::Solid);
    if (HasLoaded()) {
        if (options.loadedMagnitude) curve(s.loadedMagnitude, false, options.magnitudeColour, PenStyle::Dash);
        if (options.loadedPhase) curve(s.loadedPhase, true, options.phaseColour, PenStyle::Dash);
    }
    g.ResetClip();
    g.SetPen(style.axisColor, 0);
    g.SetHollowBrush();
    g.Rectangle(l.plot);
    DrawSonbexLogo(g, l.plot, style.logoColor);
}

void ImpedanceGraphModel::DrawNyquist(ywin::YGraphics& g, const ImpedanceLayout& l) {
    using namespace ywin;
    const NyquistScale& q = l.nyquist;
    const int side = l.plot.Width();
    // Both mappings use one span over the same side length, so one ohm covers the same number of
    // pixels on both axes; the imaginary axis grows upward from the bottom edge.
    const auto px = [&](double re) {
        return l.plot.left + RoundHalfAway((re - q.realStart) / q.span * side);
    };
    const auto py = [&](double im) {
        return l.plot.bottom - RoundHalfAway((im - q.imagStart) / q.span * side);
    };
    const double step = q.span / q.divisions;
    g.SetTextColor(style.axisColor);
    for (int i = 0; i <= q.divisions; ++i) {
        const double re = q.realStart + i * step, im = q.imagStart + i * step;
        // Grid lines are drawn only inside the frame; the outer divisions coincide with the
        // rectangle drawn last.
        if (options.grid && i > 0 && i < q.divisions) {
            g.SetPen(style.gridColor, 0, PenStyle::Dot);
            g.Line(px(re), l.plot.top, px(re), l.plot.bottom);
            g.Line(l.plot.left, py(im), l.plot.right, py(im));
        }
        g.Text(px(re), l.plot.bottom + 4, AxisNumber(re, step), kAlignHCenter | kAlignTop);
        g.Text(l.plot.left - 6, py(im), AxisNumber(im, step), kAlignRight | kAlignVCenter);
    }
    g.Text(l.plot.right, l.plot.bottom + 18, "Re (Ohms)", kAlignRight | kAlignTop);
    const auto& s = Set();
    const int n = s.frequency.Size();
    g.SetClip(l.plot);
    const auto curve = [&](const YDoubleVec& m, const YDoubleVec& p, YColor c, PenStyle pen) {
        if (!Usable(m, n) || !Usable(p, n)) return;
        YPolygon poly;
        for (int i = 0; i < n; ++i) {
            const double z = m.Data()[i], a = p.Data()[i];
            // Points with a non-finite magnitude or phase are dropped, so the line joins their
            // neighbours.
            if (std::isfinite(z) && std::isfinite(a)) poly.Add(px(z * std::cos(a)), py(z * std::sin(a)));
        }
        g.SetPen(c, 0, pen);
        g.Polyline(poly);
    };
    // In this plot the free-air curve takes the magnitude colour and the loaded curve the phase
    // colour, both solid.
    if (options.freeMagnitude || options.freePhase)
        curve(s.magnitude, s.phase, options.magnitudeColour, PenStyle::Solid);
    if (HasLoaded() && (options.loadedMagnitude || options.loadedPhase))
        curve(s.loadedMagnitude, s.loadedPhase, options.phaseColour, PenStyle::Solid);
    g.ResetClip();
    g.SetPen(style.axisColor, 0);
    g.SetHollowBrush();
    g.Rectangle(l.plot);
    DrawSonbexLogo(g, l.plot, style.logoColor);
}

bool ImpedanceGraphModel::Command(int id) {
    using namespace gcmd;
    switch (id) {
        case kShowFreeMagnitude:
            options.freeMagnitude = !options.freeMagnitude;
            return true;
        case kShowFreePhase:
            options.freePhase = !options.freePhase;
            return true;
        case kShowLoadedMagnitude:
            options.loadedMagnitude = !options.loadedMagnitude;
            return true;
        case kShowLoadedPhase:
            options.loadedPhase = !options.loadedPhase;
            return true;
        case kLogMagnitude:
            options.logMagnitude = !options.logMagnitude;
            return true;
        case kNyquistPlot:
            options.nyquist = !options.nyquist;
            return true;
        // Used as a command, this entry only unzooms; IsChecked reports whether a zoom is active.
        case kIsZoomed:
            Unzoom();
            return true;
        case kShowGrid:
            options.grid = !options.grid;
            return true;
        default:
            return false;
    }
}

bool ImpedanceGraphModel::IsChecked(int id) const {
    using namespace gcmd;
    switch (id) {
        case kShowFreeMagnitude:
            return options.freeMagnitude;
        case kShowFreePhase:
            return options.freePhase;
        case kShowLoadedMagnitude:
            return options.loadedMagnitude;
        case kShowLoadedPhase:
            return options.loadedPhase;
        case kLogMagnitude:
            return options.logMagnitude;
        case kNyquistPlot:
            return options.nyquist;
        case kIsZoomed:
            return IsZoomed();
        case kShowGrid:
            return options.grid;
        default:
            return false;
    }
}

bool ImpedanceGraphModel::Zoom(const ywin::YRect& area, const ywin::YRect& rect) {
    // Zoom applies only to the frequency plot, matching Layout, which ignores the zoom state for
    // the Nyquist plot.
    if (options.nyquist) return false;
    const ImpedanceLayout l = Layout(area);
    // Normalises the drag rectangle and clips it to the plot; a clipped size below 3 pixels in
    // either direction is rejected.
    const int left = std::max(std::min(rect.left, rect.right), l.plot.left);
    const int right = std::min(std::max(rect.left, rect.right), l.plot.right);
    const int top = std::max(std::min(rect.top, rect.bottom), l.plot.top);
    const int bottom = std::min(std::max(rect.top, rect.bottom), l.plot.bottom);
    if (right - left < 3 || bottom - top < 3) return false;
    const double h = l.plot.Height();
    double t = (top - l.plot.top) / h, b = (bottom - l.plot.top) / h;
    // Nested zoom: the new fractions are taken within the current zoom's band. With a current band
    // of 0.2 to 0.6 and a selection of 0.5 to 1.0 of the plot, the result is 0.4 to 0.6.
    if (zoom_) {
        const double span = zoom_->bottom - zoom_->top;
        t = zoom_->top + t * span;
        b = zoom_->top + b * span;
    }
    // The layout is already zoomed, so ToF yields absolute frequencies for the new range.
    zoom_ = ZoomState{l.freq.ToF(left - l.plot.left), l.freq.ToF(right - l.plot.left), t, b};
    return true;
}

std::vector<std::string> ImpedanceGraphModel::Readout(const ywin::YRect& area, int x, int y) const {
    const ImpedanceLayout l = Layout(area);
    const auto& s = Set();
    const int n = s.frequency.Size();
    std::vector<std::string> out;
    if (options.nyquist) {
        // The point nearest to the mouse.
        const NyquistScale& q = l.nyquist;
        // Converts the mouse position to a complex impedance with the same scale DrawNyquist uses.
        const double re = q.realStart + double(x - l.plot.left) / l.plot.Width() * q.span;
        const double im = q.imagStart + double(l.plot.bottom - y) / l.plot.Height() * q.span;
        int best = -1;
        double bestD = std::numeric_limits<double>::infinity();
        // Only the free-air curve is searched; non-finite points give a NaN distance, fail the
        // comparison and are skipped.
        for (int i = 0; Usable(s.magnitude, n) && Usable(s.phase, n) && i < n; ++i) {
            const double z = s.magnitude.Data()[i], a = s.phase.Data()[i];
            const double d = std::hypot(z * std::cos(a) - re, z * std::sin(a) - im);
            if (d < bestD) bestD = d, best = i;
        }
        if (best < 0) return out;
        const double z = s.magnitude.Data()[best], a = s.phase.Data()[best];
        out.push_back(FrequencyReadout(s.frequency.Data()[best]));
        out.push_back(RealReadout(z * std::cos(a)));
        out.push_back(ImagReadout(z * std::sin(a)));
        out.push_back(IndexReadout(best + 1));
        return out;
    }
    const double f = l.freq.ToF(x - l.plot.left);
    out.push_back(FrequencyReadout(f));
    if (n < 1) return out;
    int i = 0;
    // Takes the last sample at or below the cursor frequency, or the first sample when the cursor
    // lies below all of them.
    for (int j = 0; j < n; ++j)
        if (s.frequency.Data()[j] <= f) i = j;
    const double fi = s.frequency.Data()[i];
    if (Usable(s.magnitude, n) && Usable(s.phase, n)) {
        const double z = s.magnitude.Data()[i], a = s.phase.Data()[i];
        out.push_back(ImpedanceReadout("", z));
        out.push_back(ImpedancePhaseReadout("", a * kDeg));
        // The equivalent inductance or capacitance is evaluated at the sample's frequency, not at
        // the cursor's.
        if (std::string e = ElementReadout(z, a, fi); !e.empty()) out.push_back(std::move(e));
    }
    if (HasLoaded()) {
        // HasLoaded guarantees both loaded curves match the axis, so index i is in range.
        out.push_back(ImpedanceReadout("2", s.loadedMagnitude.Data()[i]));
        out.push_back(ImpedancePhaseReadout("2", s.loadedPhase.Data()[i] * kDeg));
    }
    return out;
}

std::string ImpedanceGraphModel::Title() const {
    // The stored title is converted from Windows-1252 to UTF-8; an empty title reads "Noname".
    return Set().header.title.empty() ? "Noname" : Utf8FromWindows1252(Set().header.title);
}

std::string ImpedanceGraphModel::Caption() const {
    return "Impedance Curve: " + Title() + (doc_.IsModified() ? " *" : "");
}

std::optional<ywin::YDateTime> ImpedanceGraphModel::AcquireTime() const {
    const curves::AcquireDate& d = Set().header.acquired;
    // An all-zero acquisition date means no date is recorded.
    if (d.IsZero()) return std::nullopt;
    return ywin::YDateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

}  // namespace sonbex::views
