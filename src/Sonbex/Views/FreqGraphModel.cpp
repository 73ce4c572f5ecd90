/*
 * Holds the view state of the frequency-response graph and turns it into layout, drawing,
 * commands, zoom, readouts and edits. The options decide which curve kinds are shown. Layout
 * builds one value scale per shown kind that some visible set holds, with magnitude always
 * included, and sizes the plot by the number of right-hand axes. It also applies the vertical zoom
 * fractions and sets the frequency axis. Draw, Zoom and Readout each recompute Layout for the area
 * they are given, so their pixel positions agree for the same area and state. Edits record the
 * touched sets in undo_ as raw pointers; CloseSets purges them before a set is removed, and Undo
 * checks them against the sets still held.
 */
#include "Sonbex/Views/FreqGraphModel.h"

#include "Platform/SettingsStore.h"
#include "Sonbex/Views/CalcScale.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/GraphReadouts.h"
#include "YLib/YText.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace sonbex::views {

using curves::CurveKind;
using curves::YCurve;
using curves::YFreqGraphCurve;

namespace {

void GetBool(const platform::SettingsStore& s, const char* name, bool& v) {
    std::int32_t i = 0;
    // A missing key leaves v as it was. Any non-zero stored value reads as true.
    if (s.GetInt(kFreqGraphSection, name, i)) v = i != 0;
}
void GetInt(const platform::SettingsStore& s, const char* name, int& v, int lo, int hi) {
    std::int32_t i = 0;
    // Stored values outside lo..hi are ignored and the current value stays. For example, Phase = 5
    // leaves phase unchanged.
    if (s.GetInt(kFreqGraphSection, name, i) && i >= lo && i <= hi) v = i;
}

struct Extremes {
    // Starts as +inf..-inf, so Valid is false until a finite value arrives. NaN and infinities are
    // skipped.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void Add(const YDoubleVec& v) {
        const double* p = v.Data();
        for (int i = 0; i < v.Size(); ++i)
            if (std::isfinite(p[i])) lo = std::min(lo, p[i]), hi = std::max(hi, p[i]);
    }
    bool Valid() const { return lo <= hi; }
};

// Titles run from longest to shortest. Draw takes the first one that fits the plot height, and if
// none fits the axis has no title.
std::vector<std::string> TitlesOf(CurveKind k, bool percent, bool distance) {
    const std::string unit = percent ? "%" : "dB";
    const std::string gd = distance ? "(mm)" : "(ms)";
    switch (k) {
        case CurveKind::Magnitude:
            return {"Magnitude (dB)", "Mag. (dB)", "Mag"};
        case CurveKind::Phase:
        case CurveKind::MinPhase:
        case CurveKind::ExcessPhase:
            return {"Phase (deg)", "Ph. (deg)", "Ph"};
        case CurveKind::GroupDelay:
        case CurveKind::MinGroupDelay:
        case CurveKind::ExcessGroupDelay:
            return {"Group Delay " + gd, "GD " + gd, "GD"};
        case CurveKind::Thd:
            return {"THD (" + unit + ")", "THD"};
        case CurveKind::ThdN:
            return {"THD+N (" + unit + ")", "THD+N"};
        case CurveKind::H2:
            return {"H2 (" + unit + ")", "H2"};
        case CurveKind::H3:
            return {"H3 (" + unit + ")", "H3"};
        case CurveKind::H4:
            return {"H4 (" + unit + ")", "H4"};
        case CurveKind::H5:
            return {"H5 (" + unit + ")", "H5"};
    }
    return {};
}

// A linear axis for data lo..hi rounded to whole steps.
ValueAxis LinearAxis(double lo, double hi) {
    // The range and step come from CalcScale, and the divisions from GridDivisions over that
    // range.
    const ValueRange r = CalcScale::AmplitudeRange(lo, hi);
    return ValueAxis{r.lo, r.hi, GridDivisions(r.lo, r.hi, r.step), 1, true};
}

// A positive fixed range keeps its span, and only its top follows the data's high end. Otherwise
// the span and its divisions come from the spread of the data. The axis runs from top - range to
// top.
ValueAxis DbAxis(double lo, double hi, double fixedRange) {
    double r = fixedRange;
    LevelTop t;
    if (r > 0.0) {
        t = CalcScale::TopOfRange(r, hi);
    } else {
        const LevelSpan s = CalcScale::DbSpan(lo, hi);
        r = s.span;
        t = CalcScale::TopForData(r, lo, hi);
        t.divisions = s.divisions;
    }
    return ValueAxis{t.top - r, t.top, t.divisions, 1, true};
}

// An empty title shows as Noname; any other title is converted before display.
std::string Noname(const std::string& t) { return t.empty() ? "Noname" : Utf8FromWindows1252(t); }

}  // namespace

CurveKind PhaseKind(int c) {
    // Code 2 selects minimum, 3 selects excess, and any other value, 1 included, selects measured.
    return c == 2 ? CurveKind::MinPhase : c == 3 ? CurveKind::ExcessPhase : CurveKind::Phase;
}
CurveKind GroupDelayKind(int c) {
    return c == 2 ? CurveKind::MinGroupDelay : c == 3 ? CurveKind::ExcessGroupDelay : CurveKind::GroupDelay;
}

void FreqGraphOptions::Load(const platform::SettingsStore& s) {
    double r = 0.0;
    // Only -1 (automatic) or a range in (0, 1000] is accepted; anything else keeps the current
    // range.
    if (s.GetDouble(kFreqGraphSection, "Magnitude Range", r) && (r == -1.0 || (r > 0.0 && r <= 1000.0)))
        magnitudeRange = r;
    GetBool(s, "Magnitude", magnitude);
    GetInt(s, "Phase", phase, 0, 3);
    GetBool(s, "Unwrapped Phase", unwrapped);
    GetInt(s, "Group Delay", groupDelay, 0, 3);
    GetBool(s, "THD", thd);
    GetBool(s, "THD+N", thdN);
    GetBool(s, "H2", h2);
    GetBool(s, "H3", h3);
    GetBool(s, "H4", h4);
    GetBool(s, "H5", h5);
    GetBool(s, "Percent Distortion", percent);
    GetBool(s, "Grid Visible", grid);
    GetBool(s, "Show Group Delay As Distance", groupDelayAsDistance);
}

void FreqGraphOptions::Save(platform::SettingsStore& s) const {
    s.SetDouble(kFreqGraphSection, "Magnitude Range", magnitudeRange);
    // Flags are written as 0 or 1, which the non-zero test in GetBool reads back.
    s.SetInt(kFreqGraphSection, "Magnitude", magnitude);
    s.SetInt(kFreqGraphSection, "Phase", phase);
    s.SetInt(kFreqGraphSection, "Unwrapped Phase", unwrapped);
    s.SetInt(kFreqGraphSection, "Group Delay", groupDelay);
    s.SetInt(kFreqGraphSection, "THD", thd);
    s.SetInt(kFreqGraphSection, "THD+N", thdN);
    s.SetInt(kFreqGraphSection, "H2", h2);
    s.SetInt(kFreqGraphSection, "H3", h3);
    s.SetInt(kFreqGraphSection, "H4", h4);
    s.SetInt(kFreqGraphSection, "H5", h5);
    s.SetInt(kFreqGraphSection, "Percent Distortion", percent);
    s.SetInt(kFreqGraphSection, "Grid Visible", grid);
    s.SetInt(kFreqGraphSection, "Show Group Delay As Distance", groupDelayAsDistance);
}

// This order is the order of the scales in Layout, and so it decides which axis draws the grid.
std::vector<CurveKind> FreqGraphModel::ShownKinds() const {
    std::vector<CurveKind> k;
    if (options.magnitude) k.push_back(CurveKind::Magnitude);
    if (options.phase > 0) k.push_back(PhaseKind(options.phase));
    if (options.groupDelay > 0) k.push_back(GroupDelayKind(options.groupDelay));
    if (options.thd) k.push_back(CurveKind::Thd);
    if (options.thdN) k.push_back(CurveKind::ThdN);
    if (options.h2) k.push_back(CurveKind::H2);
    if (options.h3) k.push_back(CurveKind::H3);
    if (options.h4) k.push_back(CurveKind::H4);
    if (options.h5) k.push_back(CurveKind::H5);
    return k;
}

const YCurve* FreqGraphModel::DisplayCurve(const YFreqGraphCurve& set, CurveKind kind) const {
    return set.FindCurve(kind, false);
}

// Called after the unwrap and percent toggles and after Undo, so each set's data follows the
// current flags.
void FreqGraphModel::ApplyOptions() {
    for (const auto& s : Sets().Sets()) {
        s->SetPhaseUnwrapped(options.unwrapped, false);
        s->SetDistortionPercent(options.percent, false);
    }
}

// For each visible set with at least two points, the first frequency is read as the lowest and the
// last as the highest. If no valid span results, the range is 20 Hz to 20 kHz.
void FreqGraphModel::FullRange(double& fmin, double& fmax) const {
    fmin = std::numeric_limits<double>::infinity();
    fmax = 0.0;
    for (const auto& s : Sets().Sets()) {
        if (!s->Visible() || s->Frequency().Size() < 2) continue;
        const YDoubleVec& f = s->Frequency();
        fmin = std::min(fmin, f.Data()[0]);
        fmax = std::max(fmax, f.Data()[f.Size() - 1]);
    }
    if (!(fmin > 0.0) || !(fmax > fmin) || !std::isfinite(fmin)) fmin = 20.0, fmax = 20000.0;
}

FreqGraphLayout FreqGraphModel::Layout(const ywin::YRect& area) const {
    FreqGraphLayout l;
    // Which scales, and their data extremes over the visible sets.
    std::vector<CurveKind> kinds;
    for (CurveKind k : ShownKinds()) {
        Extremes e;
        for (const auto& s : Sets().Sets())
            if (s->Visible())
                if (const YCurve* c = DisplayCurve(*s, k)) e.Add(c->values);
        // A kind that no visible set holds gets no scale. Magnitude is the exception: it falls
        // through with a 0..0 data range, so its dB axis still appears.
        if (!e.Valid() && k != CurveKind::Magnitude) continue;  // no set holds it
        FamilyScale fs;
        fs.kind = k;
        fs.titles = TitlesOf(k, options.percent, options.groupDelayAsDistance);
        const bool distortion = curves::IsDistortionFamily(k);
        if (!e.Valid()) e.lo = 0.0, e.hi = 0.0;
        if (k == CurveKind::Magnitude) {
            fs.axis = DbAxis(e.lo, e.hi, options.magnitudeRange);
            fs.left = true;
        } else if (curves::IsPhaseFamily(k) && !options.unwrapped) {
            // Wrapped phase has a fixed -180..180 axis in 8 steps of 45 degrees.
            fs.axis = ValueAxis{-180.0, 180.0, 8, 1, true};
        } else if (curves::IsGroupDelayFamily(k) && options.groupDelayAsDistance) {
            // Group delay shown as distance is scaled by speedOfSound, and Draw multiplies the
            // values by the same factor.
            fs.axis = LinearAxis(e.lo * speedOfSound, e.hi * speedOfSound);
        } else if (distortion && options.percent) {
            // Percent distortion starts at 0. The 1e-6 floor keeps the range non-empty when every
            // value is 0 or there is no data.
            fs.axis = LinearAxis(0.0, std::max(e.hi, 1e-6));
        } else if (distortion) {
            fs.axis = DbAxis(e.lo, e.hi, -1.0);
        } else {
            fs.axis = LinearAxis(e.lo, e.hi);
        }
        l.scales.push_back(std::move(fs));
        kinds.push_back(k);
    }
    // Only magnitude sets left, so every other scale counts as a right axis.
    const int rightAxes = static_cast<int>(
        std::count_if(l.scales.begin(), l.scales.end(), [](const FamilyScale& s) { return !s.left; }));
    l.plot = PlotRect(area, 1, rightAxes);
    int right = 0;
    for (FamilyScale& s : l.scales) {
        s.axis.length = l.plot.Height();
        // Right axes are stacked 56 pixels apart, going outward from the plot's right edge.
        s.x = s.left ? l.plot.left : l.plot.right + 56 * right++;
        if (zoom_) {
            const double lo = s.axis.lo, span = s.axis.hi - s.axis.lo;
            // Zoom fractions are measured down from the top of the full scale. With lo 0, hi 100,
            // top 0.25 and bottom 0.75, the zoomed axis runs from 25 to 75.
            s.axis.hi = lo + span * (1.0 - zoom_->top);
            s.axis.lo = lo + span * (1.0 - zoom_->bottom);
        }
    }
    double fmin, fmax;
    FullRange(fmin, fmax);
    // A zoom replaces the full frequency range with its own bounds.
    if (zoom_) fmin = zoom_->f0, fmax = zoom_->f1;
    l.freq.SetRange(fmin, fmax, l.plot.Width(), true);
    return l;
}

void FreqGraphModel::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned) {
    using namespace ywin;
    g.FillRect(area, style.background);
    const FreqGraphLayout l = Layout(area);
    YFreqGraph::Style fs;
    fs.gridColor = style.gridColor;
    fs.axisColor = style.axisColor;
    fs.drawGrid = options.grid;
    fs.solidGrid = style.solidGrid;
    l.freq.Draw(g, l.plot, fs);
    bool first = true;
    for (const FamilyScale& s : l.scales) {
        std::string title;
        for (const std::string& t : s.titles)
            if (g.MeasureText(t).width <= l.plot.Height()) {
                title = t;
                break;
            }
        // Only the first scale draws value grid lines.
        DrawValueAxis(g, l.plot, s.axis, s.x, s.left, title, style.axisColor, options.grid && first, style);
        first = false;
    }
    g.SetClip(l.plot);
    std::vector<double> xs, ys;
    DecimatedLine line;
    for (const auto& set : Sets().Sets()) {
        if (!set->Visible()) continue;
        const YDoubleVec& f = set->Frequency();
        const int n = f.Size();
        xs.resize(n);
        // Frequencies are mapped once per set and reused for every shown curve.
        for (int i = 0; i < n; ++i) xs[i] = l.freq.ToXExact(f.Data()[i]);
        ys.resize(n);
        for (const FamilyScale& s : l.scales) {
            const YCurve* c = DisplayCurve(*set, s.kind);
            // Curves whose length differs from the frequency axis are skipped.
            if (!c || c->values.Size() != n) continue;
            const double k =
                curves::IsGroupDelayFamily(s.kind) && options.groupDelayAsDistance ? speedOfSound : 1.0;
            for (int i = 0; i < n; ++i) ys[i] = s.axis.ToPixelExact(c->values.Data()[i] * k);
            // The exact coordinates go to DecimatedLine with the plot width and origin, and its
            // Points become the polyline.
            line.Build(xs.data(), ys.data(), n, l.plot.Width(), l.plot.left, l.plot.top);
            g.SetPen(c->colour, 0);
            g.Canvas().Polyline(line.Points());
        }
    }
    g.ResetClip();
    g.SetPen(style.axisColor, 0);
    g.SetHollowBrush();
    g.Rectangle(l.plot);
    DrawSonbexLogo(g, l.plot, style.logoColor);
}

bool FreqGraphModel::Command(int id) {
    using namespace gcmd;
    // choose works like a radio group that can be switched off: picking the active code sets 0,
    // and any other code selects itself.
    const auto choose = [](int& v, int c) { v = v == c ? 0 : c; };
    switch (id) {
        case kShowMagnitude:
            options.magnitude = !options.magnitude;
            return true;
        case kAutoRange:
            options.magnitudeRange = -1.0;
            return true;
        case kMeasuredPhase:
        case kMinimumPhase:
        case kExcessPhase:
            // The three phase ids are taken as consecutive and map to codes 1..3; the group delay
            // ids below work the same way.
            choose(options.phase, id - kMeasuredPhase + 1);
            return true;
        case kPhaseUnwrapped:
            options.unwrapped = !options.unwrapped;
            // Unwrap and percent change the data the sets present, so ApplyOptions passes them on
            // at once.
            ApplyOptions();
            return true;
        case kMeasuredGroupDelay:
        case kMinimumGroupDelay:
        case kExcessGroupDelay:
            choose(options.groupDelay, id - kMeasuredGroupDelay + 1);
            return true;
        case kGroupDelayAsDistance:
            options.groupDelayAsDistance = !options.groupDelayAsDistance;
            return true;
        case kShowThd:
            options.thd = !options.thd;
            return true;
        case kShowThdN:
            options.thdN = !options.thdN;
            return true;
        case kShowH2:
            options.h2 = !options.h2;
            return true;
        case kShowH3:
            options.h3 = !options.h3;
            return true;
        case kShowH4:
            options.h4 = !options.h4;
            return true;
        case kShowH5:
            options.h5 = !options.h5;
            return true;
        case kPercentDistortion:
            options.percent = !options.percent;
            ApplyOptions();
            return true;
        case kIsZoomed:
            Unzoom();
            return true;
        case kShowGrid:
            options.grid = !options.grid;
            return true;
        default:
            break;
    }
    if (id >= kRange160 && id <= kRange1) {
        // The range ids from kRange160 to kRange1 index kMagnitudeRanges in that order.
        options.magnitudeRange = kMagnitudeRanges[id - kRange160];
        return true;
    }
    return false;
}

bool FreqGraphModel::IsChecked(int id) const {
    using namespace gcmd;
    switch (id) {
        case kShowMagnitude:
            return options.magnitude;
        case kAutoRange:
            return options.magnitudeRange < 0.0;
        case kMeasuredPhase:
        case kMinimumPhase:
        case kExcessPhase:
            return options.phase == id - kMeasuredPhase + 1;
        case kPhaseUnwrapped:
            return options.unwrapped;
        case kMeasuredGroupDelay:
        case kMinimumGroupDelay:
        case kExcessGroupDelay:
            return options.groupDelay == id - kMeasuredGroupDelay + 1;
        case kGroupDelayAsDistance:
            return options.groupDelayAsDistance;
        case kShowThd:
            return options.thd;
        case kShowThdN:
            return options.thdN;
        case kShowH2:
            return options.h2;
        case kShowH3:
            return options.h3;
        case kShowH4:
            return options.h4;
        case kShowH5:
            return options.h5;
        case kPercentDistortion:
            return options.percent;
        case kIsZoomed:
            return IsZoomed();
        case kShowGrid:
            return options.grid;
        default:
            break;
    }
    // A range item is checked only on an exact match, so automatic (-1) checks none of them.
    if (id >= kRange160 && id <= kRange1) return options.magnitudeRange == kMagnitudeRanges[id - kRange160];
    return false;
}

bool FreqGraphModel::Zoom(const ywin::YRect& area, const ywin::YRect& rect) {
    const FreqGraphLayout l = Layout(area);
    // The drag is normalised for any direction and clipped to the plot. Under 3 pixels in either
    // direction, no zoom happens.
    ywin::YRect r{std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                  std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
    r.left = std::max(r.left, l.plot.left);
    r.right = std::min(r.right, l.plot.right);
    r.top = std::max(r.top, l.plot.top);
    r.bottom = std::min(r.bottom, l.plot.bottom);
    if (r.Width() < 3 || r.Height() < 3) return false;
    // The frequency bounds are absolute, read from the current axis, which may already be zoomed.
    const double f0 = l.freq.ToF(r.left - l.plot.left), f1 = l.freq.ToF(r.right - l.plot.left);
    // Fractions of the full scale: compose with an earlier zoom.
    const double h = l.plot.Height();
    double top = (r.top - l.plot.top) / h, bottom = (r.bottom - l.plot.top) / h;
    if (zoom_) {
        const double span = zoom_->bottom - zoom_->top;
        // For example, an earlier zoom of 0.2..0.6 (span 0.4) and a new drag over 0.5..1.0 of the
        // plot give 0.4..0.6 of the full scale.
        top = zoom_->top + top * span;
        bottom = zoom_->top + bottom * span;
    }
    zoom_ = ZoomState{f0, f1, top, bottom};
    return true;
}

std::vector<std::string> FreqGraphModel::Readout(const ywin::YRect& area, int x) const {
    const FreqGraphLayout l = Layout(area);
    const double f = l.freq.ToF(x - l.plot.left);
    std::vector<std::string> out{FrequencyReadout(f)};
    if (Sets().Empty()) return out;
    // A negative or out-of-range selection falls back to set 0.
    const std::size_t which = selected >= 0 && std::size_t(selected) < Sets().Size() ? selected : 0;
    const YFreqGraphCurve& set = Sets()[which];
    const YDoubleVec& axis = set.Frequency();
    int i = 0;
    // Finds the last sample at or below f by scanning every point. If every frequency is above f,
    // i stays 0.
    for (int j = 0; j < axis.Size(); ++j)
        if (axis.Data()[j] <= f) i = j;
    const auto value = [&](CurveKind k, double& v) {
        const YCurve* c = DisplayCurve(set, k);
        if (!c || i >= c->values.Size()) return false;
        v = c->values.Data()[i];
        return true;
    };
    double v = 0.0;
    if (options.magnitude && value(CurveKind::Magnitude, v)) out.push_back(MagnitudeReadout(v));
    if (options.phase > 0 && value(PhaseKind(options.phase), v)) out.push_back(PhaseReadout(v));
    if (options.groupDelay > 0 && value(GroupDelayKind(options.groupDelay), v))
        out.push_back(GroupDelayReadout(v / 1000.0, options.groupDelayAsDistance, speedOfSound));
    const struct {
        bool shown;
        CurveKind kind;
        const char* name;
    } dist[] = {{options.thd, CurveKind::Thd, "THD"}, {options.thdN, CurveKind::ThdN, "THD+N"},
                {options.h2, CurveKind::H2, "H2"},    {options.h3, CurveKind::H3, "H3"},
                {options.h4, CurveKind::H4, "H4"},    {options.h5, CurveKind::H5, "H5"}};
    // The list holds at most six lines, frequency included, so later distortion kinds drop out
    // once earlier lines fill it.
    for (const auto& d : dist)
        if (d.shown && value(d.kind, v) && out.size() < 6)
            out.push_back(DistortionReadout(d.name, v, options.percent));
    if (out.size() > 6) out.resize(6);
    return out;
}

// Sets that fail to smooth stay out of the undo step and make the result false. The rest form one
// step and mark the document modified.
bool FreqGraphModel::Smooth(const std::vector<std::size_t>& which, int fraction, int method) {
    std::vector<const YFreqGraphCurve*> done;
    bool ok = true;
    for (std::size_t i : which) {
        if (i >= Sets().Size()) continue;
        YFreqGraphCurve& s = Sets()[i];
        if (s.Smooth(fraction, method))
            done.push_back(&s);
        else
            ok = false;
    }
    if (!done.empty()) {
        undo_.push_back(std::move(done));
        doc_.SetModified(true);
    }
    return ok;
}

// Every in-range index joins one undo step; out-of-range indices are skipped.
void FreqGraphModel::Normalize(const std::vector<std::size_t>& which, double f) {
    std::vector<const YFreqGraphCurve*> done;
    for (std::size_t i : which) {
        if (i >= Sets().Size()) continue;
        Sets()[i].NormalizeAt(f);
        done.push_back(&Sets()[i]);
    }
    if (!done.empty()) {
        undo_.push_back(std::move(done));
        doc_.SetModified(true);
    }
}

// Same pattern as Normalize: one undo step for the shifted sets and the document marked modified.
void FreqGraphModel::AddLevel(const std::vector<std::size_t>& which, double dB) {
    std::vector<const YFreqGraphCurve*> done;
    for (std::size_t i : which) {
        if (i >= Sets().Size()) continue;
        Sets()[i].AddLevel(dB);
        done.push_back(&Sets()[i]);
    }
    if (!done.empty()) {
        undo_.push_back(std::move(done));
        doc_.SetModified(true);
    }
}

// Records an undo step for changes made to the sets elsewhere, without marking the document
// modified.
void FreqGraphModel::NoteChanged(const std::vector<std::size_t>& which) {
    std::vector<const YFreqGraphCurve*> done;
    for (std::size_t i : which)
        if (i < Sets().Size()) done.push_back(&Sets()[i]);
    if (!done.empty()) undo_.push_back(std::move(done));
}

void FreqGraphModel::CloseSets(const std::vector<std::size_t>& which) {
    // Removing from the highest index down keeps the lower indices valid. Duplicates are dropped
    // so no index is removed twice.
    std::vector<std::size_t> order = which;
    std::sort(order.begin(), order.end(), std::greater<>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (std::size_t i : order) {
        if (i >= Sets().Size()) continue;
        const YFreqGraphCurve* gone = &Sets()[i];
        // A later set could take the freed address: no entry may still name it.
        for (auto& entry : undo_) std::erase(entry, gone);
        Sets().Remove(i);
    }
    // Emptied entries are dropped so Undo never pops a step that does nothing. The selection is
    // cleared because the indices have shifted.
    std::erase_if(undo_, [](const auto& entry) { return entry.empty(); });
    selected = -1;
}

void FreqGraphModel::Undo() {
    // With no recorded steps, each set's own undo history is rolled back.
    if (undo_.empty()) {
        Sets().UndoAll();
        return;
    }
    // Only sets still in the graph are undone.
    for (const YFreqGraphCurve* s : undo_.back())
        for (const auto& held : Sets().Sets())
            if (held.get() == s) held->Undo();
    undo_.pop_back();
    // Reapplies the current unwrap and percent flags to the restored data.
    ApplyOptions();
}

// Checks the sets rather than undo_, so it also reports history that only UndoAll would reach.
bool FreqGraphModel::CanUndo() const {
    for (const auto& s : Sets().Sets())
        if (s->UndoDepth() > 0) return true;
    return false;
}

std::string FreqGraphModel::Caption() const {
    const std::size_t n = Sets().Size();
    // The asterisk appears when any set is unsaved or the document is modified.
    const std::string mark = Sets().AllSaved() && !doc_.IsModified() ? "" : " *";
    if (n == 0) return "Frequency Response [Empty]: ...";
    if (n == 1) return "Frequency Response [Single]: " + Noname(Sets()[0].Title()) + mark;
    return "Frequency Response [Multiple]: " + std::to_string(n) + " curves" + mark;
}

std::string FreqGraphModel::Title() const {
    if (Sets().Empty()) return "Frequency Curve";
    return Noname(Sets()[0].Title());
}

std::optional<ywin::YDateTime> FreqGraphModel::AcquireTime() const {
    // When IsZero holds for the date, no time is returned.
    if (Sets().Empty() || Sets()[0].Header().acquired.IsZero()) return std::nullopt;
    const curves::AcquireDate& d = Sets()[0].Header().acquired;
    return ywin::YDateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

}  // namespace sonbex::views
