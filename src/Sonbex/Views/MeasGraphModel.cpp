/*
 * Presents one impulse record as one of five views (the samples, their running sum, a decay, an
 * envelope or a normalised log-squared level), with time markers, zoom, readouts and the commands
 * that transform the samples. Recompute fills viewVec_, viewMin_ and viewMax_ from the samples,
 * and Layout, Draw and Readout read only those, so Recompute has to run after every change of the
 * samples or of the view; SetView and Changed do so. The markers live in the record's settings
 * block. FFT and CSD run through hooks, which receive a callback that writes changed settings back
 * while the model still exists.
 */
#include "Sonbex/Views/MeasGraphModel.h"

#include "Platform/SettingsStore.h"
#include "Sonbex/Views/CalcScale.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/GraphReadouts.h"
#include "Sonbex/Views/YFreqGraph.h"
#include "YLib/YAnaTimeDomain.h"
#include "YLib/YText.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sonbex::views {

namespace {

// Leaves v unchanged when the key is absent, so the caller's default survives.
void GetInt(const platform::SettingsStore& s, const char* name, std::int32_t& v) {
    std::int32_t i = 0;
    if (s.GetInt(kImpulseGraphSection, name, i)) v = i;
}

}  // namespace

const char* ImpulseViewName(ImpulseView v) {
    switch (v) {
        case ImpulseView::Impulse:
            return " Impulse (PIR)";
        case ImpulseView::Step:
            return " Step Response";
        case ImpulseView::Schroeder:
            return " Schroeder";
        case ImpulseView::Etc:
            return " Energy Time Curve (ETC)";
        case ImpulseView::LogSquared:
            return " Log Squared";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

bool IsLevelView(ImpulseView v) {
    return v == ImpulseView::Schroeder || v == ImpulseView::Etc || v == ImpulseView::LogSquared;
}

void InvertSamples(YDoubleVec& v) {
    for (int i = 0; i < v.Size(); ++i) v.Data()[i] = -v.Data()[i];
}
void ReverseSamples(YDoubleVec& v) { std::reverse(v.Data(), v.Data() + v.Size()); }
void SquareSamples(YDoubleVec& v) {
    // Multiplies by the absolute value, so each sample is squared but keeps its sign.
    for (int i = 0; i < v.Size(); ++i) v.Data()[i] *= std::fabs(v.Data()[i]);
}
void RectifySamples(YDoubleVec& v) {
    for (int i = 0; i < v.Size(); ++i) v.Data()[i] = std::fabs(v.Data()[i]);
}

// Computes 10 log10(x^2) per sample, clamped to -380..380 dB, with zero or non-finite squares at
// -380 dB, then shifts everything so the peak sits at 0 dB.
void LogSquared(YDoubleVec& out, const YDoubleVec& in) {
    if (!out.Resize(in.Size(), false)) return;
    double top = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < in.Size(); ++i) {
        const double x = in.Data()[i];
        const double sq = x * x;
        double l = sq > 0.0 && std::isfinite(sq) ? std::log10(sq) : -38.0;
        l = std::clamp(l, -38.0, 38.0);
        out.Data()[i] = 10.0 * l;
        top = std::max(top, out.Data()[i]);
    }
    if (std::isfinite(top)) out -= top;
}

void MeasGraphOptions::Load(const platform::SettingsStore& s) {
    std::int32_t v = static_cast<std::int32_t>(curveColour);
    GetInt(s, "Curve Color", v);
    curveColour = static_cast<ywin::YColor>(v) & 0xFFFFFF;
    v = static_cast<std::int32_t>(markerColour);
    GetInt(s, "Marker Color", v);
    markerColour = static_cast<ywin::YColor>(v) & 0xFFFFFF;
    v = etcWindowType;
    GetInt(s, "ETC Window Type", v);
    // Window types outside 0 to 6 are ignored and the current type is kept.
    if (v >= 0 && v <= 6) etcWindowType = v;
    v = showMarkers;
    GetInt(s, "Show Timemarkers", v);
    showMarkers = v != 0;
    v = grid;
    GetInt(s, "Grid Visible", v);
    grid = v != 0;
}

void MeasGraphOptions::Save(platform::SettingsStore& s) const {
    const char* k = kImpulseGraphSection;
    s.SetInt(k, "Curve Color", static_cast<std::int32_t>(curveColour));
    s.SetInt(k, "Marker Color", static_cast<std::int32_t>(markerColour));
    s.SetInt(k, "ETC Window Type", etcWindowType);
    s.SetInt(k, "Show Timemarkers", showMarkers);
    s.SetInt(k, "Grid Visible", grid);
}

double MeasGraphModel::SampleRate() const {
    const double fs = Record().header.settings.SampleRate();
    // Falls back to 48 kHz when the stored rate is zero, negative or not finite.
    return fs > 0.0 && std::isfinite(fs) ? fs : 48000.0;
}

double MeasGraphModel::Duration() const { return Record().samples.Size() / SampleRate(); }

void MeasGraphModel::SetView(ImpulseView v) {
    view_ = v;
    zoom_.reset();
    Recompute();
}

void MeasGraphModel::Recompute() {
    const YDoubleVec& s = Record().samples;
    const YAnaTimeDomain ana;
    bool ok = true;
    switch (view_) {
        case ImpulseView::Impulse:
            ok = viewVec_.CopyFrom(s);
            break;
        case ImpulseView::Step:
            ok = ana.RunningSum(viewVec_, s, 0, false);
            break;
        case ImpulseView::Schroeder:
            ok = ana.DecayFromPeak(viewVec_, s);
            break;
        case ImpulseView::Etc:
            ok = ana.EnvelopeDb(viewVec_, s, options.etcWindowType);
            break;
        case ImpulseView::LogSquared:
            LogSquared(viewVec_, s);
            break;
    }
    // A failed computation or a result of the wrong length is resized to the sample count; for
    // level views it is filled with -1000 dB.
    if (!ok || viewVec_.Size() != s.Size()) {
        // A silent or empty response: a flat view at the bottom of the scale.
        viewVec_.Resize(s.Size());
        if (IsLevelView(view_)) viewVec_.Fill(-1000.0);
    }
    // Starts empty so that a view without any finite value falls back to the range 0..0.
    viewMin_ = std::numeric_limits<double>::infinity();
    viewMax_ = -viewMin_;
    for (int i = 0; i < viewVec_.Size(); ++i) {
        const double v = viewVec_.Data()[i];
        if (!std::isfinite(v)) continue;
        // Schroeder pads the tail with -1000 dB: not part of the decay.
        if (IsLevelView(view_) && v <= -999.0) continue;
        viewMin_ = std::min(viewMin_, v);
        viewMax_ = std::max(viewMax_, v);
    }
    if (!(viewMin_ <= viewMax_)) viewMin_ = viewMax_ = 0.0;
}

MeasGraphLayout MeasGraphModel::Layout(const ywin::YRect& area) const {
    MeasGraphLayout l;
    l.plot = PlotRect(area, 1, 0);
    if (IsLevelView(view_)) {
        // Level views run from a bottom derived from the lowest level up to +10 dB.
        const double bottom = CalcScale::LevelViewBottom(viewMin_);
        l.values = ValueAxis{bottom, 10.0, GridDivisions(bottom, 10.0, 10.0, 10), 1, true};
    } else {
        const ValueRange r = CalcScale::AmplitudeRange(viewMin_, viewMax_);
        l.values = ValueAxis{r.lo, r.hi, GridDivisions(r.lo, r.hi, r.step), 1, true};
    }
    l.values.length = l.plot.Height();
    double t0 = 0.0, t1 = Duration();
    // Zoom fractions count from the plot top: on a 0 to 100 axis, top 0.25 and bottom 0.75 leave
    // 25 to 75.
    if (zoom_) {
        t0 = zoom_->t0, t1 = zoom_->t1;
        const double lo = l.values.lo, span = l.values.hi - l.values.lo;
        l.values.hi = lo + span * (1.0 - zoom_->top);
        l.values.lo = lo + span * (1.0 - zoom_->bottom);
    }
    l.time.SetRange(t0, t1, l.plot.Width());
    return l;
}

double MeasGraphModel::MarkerStart() const { return Record().header.settings.Double(kMarkerStartOffset); }
double MeasGraphModel::MarkerWindow() const { return Record().header.settings.Double(kMarkerWindowOffset); }

void MeasGraphModel::SetMarkers(double start, double window) {
    const double total = Duration(), dt = 1.0 / SampleRate();
    if (!std::isfinite(start)) start = 0.0;
    if (!std::isfinite(window)) window = total;
    // The window is clamped to between one sample period and the record length, and the start so
    // that the window ends within the record. For a 1 s record, a window of 2 s becomes 1 s and a
    // start of 0.3 s then becomes 0.
    window = std::clamp(window, std::min(dt, total), std::max(total, dt));
    start = std::clamp(start, 0.0, std::max(0.0, total - window));
    auto& s = Record().header.settings;
    // Unchanged values return early, so the document is not marked modified.
    if (s.Double(kMarkerStartOffset) == start && s.Double(kMarkerWindowOffset) == window) return;
    s.SetDouble(kMarkerStartOffset, start);
    s.SetDouble(kMarkerWindowOffset, window);
    doc_.SetModified(true);
}

Marker MeasGraphModel::HitMarker(const ywin::YRect& area, int x, int slop) const {
    const MeasGraphLayout l = Layout(area);
    const int xs = l.plot.left + l.time.ToX(MarkerStart());
    const int xe = l.plot.left + l.time.ToX(MarkerStart() + MarkerWindow());
    // The start marker is tested first, so it wins when both are within slop of x.
    if (std::abs(x - xs) <= slop) return Marker::Start;
    if (std::abs(x - xe) <= slop) return Marker::End;
    return Marker::None;
}

void MeasGraphModel::DragMarker(const ywin::YRect& area, Marker m, int x) {
    const MeasGraphLayout l = Layout(area);
    const double t = l.time.ToT(x - l.plot.left);
    if (m == Marker::Start) SetMarkers(t, MarkerWindow());
    // Dragging the end keeps the start and changes the window length; SetMarkers then clamps it.
    if (m == Marker::End) SetMarkers(MarkerStart(), t - MarkerStart());
}

void MeasGraphModel::Changed() {
    doc_.SetModified(true);
    Recompute();
}

MeasGraphHooks::SettingsKeeper MeasGraphModel::Keeper() {
    // The weak pointer lets a callback that arrives after the model is gone do nothing; an
    // unchanged settings block is also ignored.
    return [weak = std::weak_ptr<MeasGraphModel*>(self_)](const curves::SettingsBlock& used) {
        const auto self = weak.lock();
        if (!self) return;
        MeasGraphModel& m = **self;
        if (m.Record().header.settings == used) return;
        m.Record().header.settings = used;
        m.Changed();
        if (m.onChanged) m.onChanged();
    };
}

bool MeasGraphModel::ComputeFft(bool withDialog) {
    // Refused when the hook is missing or the record has no samples.
    if (!IsEnabled(gcmd::kComputeFft)) return false;
    hooks.computeFft(Record(), withDialog, Keeper());
    return true;
}

bool MeasGraphModel::ComputeCsd(bool withDialog) {
    if (!IsEnabled(gcmd::kComputeCsd)) return false;
    hooks.computeCsd(Record(), withDialog, Keeper());
    return true;
}

bool MeasGraphModel::IsEnabled(int id) const {
    using namespace gcmd;
    switch (id) {
        case kComputeCoherence:
        case kComputeCepstrum:
            return false;
        case kComputeFft:
            // Both analyses need their hook and at least one sample.
            return static_cast<bool>(hooks.computeFft) && Record().samples.Size() > 0;
        case kComputeCsd:
            return static_cast<bool>(hooks.computeCsd) && Record().samples.Size() > 0;
        case kAdaptiveFilter:
            return static_cast<bool>(hooks.adaptiveFilter);
        case kExtendPir:
            return static_cast<bool>(hooks.extendPir);
        // Ids not listed are enabled; Command's own switch rejects the unknown ones.
        default:
            return true;
    }
}

bool MeasGraphModel::IsChecked(int id) const {
    if (id == gcmd::kShowTimeMarkers) return options.showMarkers;
    if (id == gcmd::kShowGrid) return options.grid;
    if (id == gcmd::kIsZoomed) return IsZoomed();
    return false;
}

bool MeasGraphModel::Command(int id) {
    using namespace gcmd;
    if (!IsEnabled(id)) return false;
    YDoubleVec& s = Record().samples;
    // Every sample transform switches back to the impulse view and then calls Changed, which marks
    // the document modified and recomputes the view from the new samples.
    const auto transform = [&](auto&& f) {
        view_ = ImpulseView::Impulse;
        f();
        Changed();
        return true;
    };
    switch (id) {
        case kInvertPir:
            return transform([&] { InvertSamples(s); });
        case kReversePir:
            return transform([&] { ReverseSamples(s); });
        case kSquarePir:
            return transform([&] { SquareSamples(s); });
        case kRectifyPir:
            return transform([&] { RectifySamples(s); });
        case kAdaptiveFilter:
            view_ = ImpulseView::Impulse;
            // The hook's result decides whether the document is marked modified; Recompute runs
            // either way because the view has changed.
            if (hooks.adaptiveFilter(Record())) Changed();
            Recompute();
            return true;
        case kExtendPir:
            view_ = ImpulseView::Impulse;
            if (hooks.extendPir(Record())) Changed();
            Recompute();
            return true;
        case kComputeFft:
            return ComputeFft(true);
        case kComputeCsd:
            return ComputeCsd(true);
        case kShowTimeMarkers:
            options.showMarkers = !options.showMarkers;
            return true;
        case kShowGrid:
            options.grid = !options.grid;
            return true;
        case kIsZoomed:
            Unzoom();
            return true;
        default:
            return false;
    }
}

bool MeasGraphModel::Zoom(const ywin::YRect& area, const ywin::YRect& rect) {
    const MeasGraphLayout l = Layout(area);
    const int left = std::max(std::min(rect.left, rect.right), l.plot.left);
    const int right = std::min(std::max(rect.left, rect.right), l.plot.right);
    const int top = std::max(std::min(rect.top, rect.bottom), l.plot.top);
    const int bottom = std::min(std::max(rect.top, rect.bottom), l.plot.bottom);
    if (right - left < 3 || bottom - top < 3) return false;
    const double h = l.plot.Height();
    // Nested zoom: the new fractions are taken within the current zoom's band. With a band of 0.2
    // to 0.6 and a selection of 0.5 to 1.0 of the plot, the result is 0.4 to 0.6.
    double t = (top - l.plot.top) / h, b = (bottom - l.plot.top) / h;
    if (zoom_) {
        const double span = zoom_->bottom - zoom_->top;
        t = zoom_->top + t * span;
        b = zoom_->top + b * span;
    }
    // The layout already carries the current zoom, so ToT gives absolute times.
    zoom_ = ZoomState{l.time.ToT(left - l.plot.left), l.time.ToT(right - l.plot.left), t, b};
    return true;
}

std::vector<std::string> MeasGraphModel::Readout(const ywin::YRect& area, int x) const {
    const MeasGraphLayout l = Layout(area);
    const double t = l.time.ToT(x - l.plot.left);
    std::vector<std::string> out{TimeReadout("t", t)};
    const int n = viewVec_.Size();
    if (n > 0) {
        // Picks the sample nearest to the cursor time, clamped to the record.
        const int i = std::clamp(static_cast<int>(std::floor(t * SampleRate() + 0.5)), 0, n - 1);
        out.push_back(SampleReadout(viewVec_.Data()[i], IsLevelView(view_) ? "dB" : Unit()));
    }
    if (options.showMarkers) {
        out.push_back(TimeReadout("ts", MarkerStart()));
        out.push_back(TimeReadout("tw", MarkerWindow()));
    }
    return out;
}

void MeasGraphModel::Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned) {
    using namespace ywin;
    g.FillRect(area, style.background);
    const MeasGraphLayout l = Layout(area);
    DrawValueAxis(g, l.plot, l.values, l.plot.left, true, IsLevelView(view_) ? "dB" : Unit(), style.axisColor,
                  options.grid, style);
    // Time axis: labels in milliseconds.
    const ValueAxis& ta = l.time.Axis();
    const ValueRange tr = CalcScale::AmplitudeRange(ta.lo * 1000.0, ta.hi * 1000.0);
    // Widens the step by a whole factor so about ten labels remain: with a 1 ms step over 100 ms
    // the factor is 10, giving 10 ms.
    const double step = tr.step * std::max(1.0, std::round((tr.hi - tr.lo) / tr.step / 10.0));
    g.SetTextColor(style.axisColor);
    g.SetPen(style.axisColor, 0);
    g.Line(l.plot.left, l.plot.bottom, l.plot.right, l.plot.bottom);
    int lastRight = -1000000;
    for (double ms = std::ceil(ta.lo * 1000.0 / step - 1e-9) * step; ms <= ta.hi * 1000.0 + step * 1e-9;
         ms += step) {
        const int x = l.plot.left + l.time.ToX(ms / 1000.0);
        if (options.grid && x > l.plot.left && x < l.plot.right) {
            g.SetPen(style.gridColor, 0, style.solidGrid ? PenStyle::Solid : PenStyle::Dot);
            g.Line(x, l.plot.top + 1, x, l.plot.bottom);
            g.SetPen(style.axisColor, 0);
        }
        g.Line(x, l.plot.bottom, x, l.plot.bottom + 4);
        const std::string text = AxisNumber(ms, step);
        const int w = g.MeasureText(text).width;
        // A label is drawn only when it starts at least 4 pixels past the previous one and ends 24
        // pixels before the right edge, which keeps room for the "ms" caption.
        if (x - w / 2 > lastRight + 4 && x + w / 2 < l.plot.right - 24) {
            g.Text(x, l.plot.bottom + 6, text, kAlignHCenter | kAlignTop);
            lastRight = x + w / 2;
        }
    }
    g.Text(l.plot.right, l.plot.bottom + 6, "ms", kAlignRight | kAlignTop);

    // The curve, decimated per column.
    const int n = viewVec_.Size();
    const double fs = SampleRate();
    // Only the samples of the visible time range are visited.
    const int first = std::clamp(static_cast<int>(std::floor(ta.lo * fs)) - 1, 0, std::max(n - 1, 0));
    const int last = std::clamp(static_cast<int>(std::ceil(ta.hi * fs)) + 1, 0, std::max(n - 1, 0));
    DecimatedLine line;
    if (n > 0) {
        // k is pixels per second: the first sample lands at (first / fs - ta.lo) * k and each
        // further sample adds k / fs pixels.
        const double k = l.plot.Width() / (ta.hi - ta.lo);
        const ValueAxis& values = l.values;
        line.BuildUniform(
            viewVec_.Data() + first, static_cast<std::size_t>(last - first + 1), (first / fs - ta.lo) * k,
            k / fs, [&values](double v) { return values.ToPixelExact(v); }, l.plot.left, l.plot.top);
    }
    g.SetClip(l.plot);
    g.SetPen(options.curveColour, 0);
    g.Canvas().Polyline(line.Points());
    if (options.showMarkers) {
        g.SetPen(options.markerColour, 1);
        for (double t : {MarkerStart(), MarkerStart() + MarkerWindow()}) {
            const int x = l.plot.left + l.time.ToX(t);
            g.Line(x, l.plot.top, x, l.plot.bottom);
        }
    }
    g.ResetClip();
    g.SetPen(style.axisColor, 0);
    g.SetHollowBrush();
    g.Rectangle(l.plot);
    DrawSonbexLogo(g, l.plot, style.logoColor);
}

std::string MeasGraphModel::Title() const {
    // The stored title is converted from Windows-1252 to UTF-8; an empty title reads "Untitled".
    return Record().header.title.empty() ? "Untitled" : Utf8FromWindows1252(Record().header.title);
}

std::string MeasGraphModel::Caption() const {
    return "Impulse Graph: " + Title() + (doc_.IsModified() ? " *" : "");
}

std::optional<ywin::YDateTime> MeasGraphModel::AcquireTime() const {
    const curves::AcquireDate& d = Record().header.acquired;
    // An all-zero acquisition date means no date is recorded.
    if (d.IsZero()) return std::nullopt;
    return ywin::YDateTime{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

}  // namespace sonbex::views
