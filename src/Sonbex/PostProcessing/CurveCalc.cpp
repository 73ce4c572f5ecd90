/*
 * Performs arithmetic on frequency-response curves held as dB magnitude and radian phase. Each
 * operation checks its sources with IsCalculable, then CommonAxis builds a log axis spanning them
 * all at the finest resolution. CommonAxis also turns each source into a WorkCurve with linear
 * magnitude, unwrapped phase and ln f. CurveWalker interpolates those along the ascending axis,
 * and Store or the explicit writes return dB and wrapped phase in a CalcResult. Resampling
 * rebuilds curves on a chosen axis; AddResult puts a result into a graph. Outputs are replaced
 * only on success.
 */
#include "Sonbex/PostProcessing/CurveCalc.h"

#include "YLib/YAnaFreqDomain.h"
#include "YLib/YComplex.h"
#include "YLib/YMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace sonbex::postprocessing {

using curves::CurveKind;
using curves::YFreqGraphCurve;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool AllFinite(const YDoubleVec& v) {
    for (int i = 0; i < v.Size(); ++i)
        if (!std::isfinite(v.Data()[i])) return false;
    return true;
}

bool Allocate(CalcResult& r, const YDoubleVec& axis) {
    return r.frequency.CopyFrom(axis) && r.magnitude.Resize(axis.Size(), true) &&
           r.phase.Resize(axis.Size(), true);
}

// Results go back to dB and principal-value phase.
void Store(CalcResult& r, int i, const YComplex& c) {
    r.magnitude.Data()[i] = LinearToLevel(Abs(c));
    r.phase.Data()[i] = Arg(c);
}

// The phase moved by whole turns to lie within half a turn of `reference`.
double NextTo(double phase, double reference) {
    // For example, phase 3.0 with reference -3.0: (-6)/2π ≈ -0.955, which rounds to -1, giving 3.0
    // - 2π ≈ -3.283, within π of -3.0.
    return phase + kTwoPi * std::round((reference - phase) / kTwoPi);
}

}  // namespace

// A source must have a usable axis, magnitude and phase of the same length, and no NaN or infinity
// in either.
bool IsCalculable(const CalcSource& s) {
    const int n = s.frequency.Size();
    return curves::IsUsableFrequencyAxis(s.frequency) && s.magnitude.Size() == n && s.phase.Size() == n &&
           AllFinite(s.magnitude) && AllFinite(s.phase);
}

bool SourceFromSet(const YFreqGraphCurve& set, CalcSource& out, bool minimumPhase) {
    const curves::YCurve* mag = set.FindCurve(CurveKind::Magnitude, true);
    const curves::YCurve* phase =
        minimumPhase ? set.FindCurve(CurveKind::MinPhase, true) : set.FindCurve(CurveKind::Phase, false);
    if (!mag || !phase) return false;
    CalcSource s;
    if (!s.frequency.CopyFrom(set.Frequency()) || !s.magnitude.CopyFrom(mag->values) ||
        !s.phase.CopyFrom(phase->values))
        return false;
    for (int i = 0; i < s.phase.Size(); ++i) {
        double& p = s.phase.Data()[i];
        // Minimum phase is used as radians while plain phase is converted from degrees; both are
        // then wrapped.
        p = curves::WrapPhase(minimumPhase ? p : p * kDegToRad);
    }
    out = std::move(s);
    return true;
}

double LevelToLinear(double dB) {
    // dB·0.05·ln 10 is the natural log of the linear value, so 6.0206 dB gives x ≈ 0.693, which is
    // 2.0.
    const double x = dB * 0.05 * 2.302585092994046;
    if (x == 0.0) return 1.0;
    // Very high levels are capped at e^30, and levels with x below kLnFloor (or NaN) give 1e-38,
    // so exp never overflows or underflows.
    if (x > 30.0) return std::exp(30.0);
    if (!(x >= kLnFloor)) return 1e-38;
    return std::exp(x);
}

double LinearToLevel(double magnitude) {
    const double m = std::fabs(magnitude);
    const double l = m > 0.0 ? std::log10(m) : -38.0;
    // Zero and NaN give -760 dB, infinity gives +760 dB; the result always lies within ±760.
    return 20.0 * std::clamp(std::isnan(l) ? -38.0 : l, -38.0, 38.0);
}

int AxisPointsPerOctave(const YDoubleVec& f) {
    if (!curves::IsUsableFrequencyAxis(f)) return 0;
    // log10 of the span times 1/log10 2 gives octaves. For example, 20 to 20480 Hz is 10 octaves,
    // so 241 points give round(24.1) = 24.
    const double octaves = std::log10(f.Data()[f.Size() - 1] / f.Data()[0]) * 3.321928094887362;
    return octaves > 0.0 ? static_cast<int>(std::round(f.Size() / octaves)) : 0;
}

// The axis runs from the lowest first frequency to the highest last frequency at the largest
// points per octave found (at least 1). `work` is replaced only when every source converts.
bool CommonAxis(std::span<const CalcSource* const> sources, YFreqVec& axis, std::vector<WorkCurve>& work) {
    if (sources.empty()) return false;
    double lo = 0.0, hi = 0.0;
    int ppo = 1;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const CalcSource* s = sources[k];
        // A curve of one point or with equal ends has no resolution to take.
        if (!s || !IsCalculable(*s)) return false;
        const double first = s->frequency.Data()[0], last = s->frequency.Data()[s->frequency.Size() - 1];
        lo = k == 0 ? first : std::min(lo, first);
        hi = k == 0 ? last : std::max(hi, last);
        ppo = std::max(ppo, AxisPointsPerOctave(s->frequency));
    }
    if (!axis.Create(lo, hi, ppo, false, false) || axis.Empty()) return false;
    const YAnaFreqDomain ana;
    std::vector<WorkCurve> prepared(sources.size());
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const CalcSource& s = *sources[k];
        WorkCurve& w = prepared[k];
        const int n = s.magnitude.Size();
        if (!w.frequency.CopyFrom(s.frequency) || !w.magnitude.Resize(n, false) ||
            !w.logFrequency.Resize(n, false) || !ana.UnwrapPhase(w.phase, s.phase, ppo))
            return false;
        for (int i = 0; i < n; ++i) {
            w.magnitude.Data()[i] = LevelToLinear(s.magnitude.Data()[i]);
            w.logFrequency.Data()[i] = SafeLn(s.frequency.Data()[i]);
        }
    }
    work = std::move(prepared);
    return true;
}

namespace {

// The values at point i, or interpolated between points i - 1 and i linearly
// in ln f (a zero step counting as 1e-37, as InterpolateLog does).
YMagPhase Between(const WorkCurve& c, int i, double f, double logF) {
    const int n = c.frequency.Size();
    const double* fr = c.frequency.Data();
    const double* m = c.magnitude.Data();
    const double* p = c.phase.Data();
    // Above the last point the last values hold; at or below the first, the first values hold.
    if (i >= n) return {m[n - 1], p[n - 1]};
    if (i == 0 || fr[i] == f) return {m[i], p[i]};
    const double* l = c.logFrequency.Data();
    double step = l[i] - l[i - 1];
    if (step == 0.0) step = 1e-37;
    const double t = (logF - l[i - 1]) / step;
    return {m[i - 1] + t * (m[i] - m[i - 1]), p[i - 1] + t * (p[i] - p[i - 1])};
}

}  // namespace

YMagPhase ValueAt(const WorkCurve& c, double f) {
    const int n = c.frequency.Size();
    if (n == 0 || c.logFrequency.Size() != n) return {};
    const double* fr = c.frequency.Data();
    // Binary search for the first point at or above f, for single lookups at arbitrary
    // frequencies.
    return Between(c, static_cast<int>(std::lower_bound(fr, fr + n, f) - fr), f, SafeLn(f));
}

YMagPhase CurveWalker::At(double f, double logF) {
    const WorkCurve& c = *curve_;
    const int n = c.frequency.Size();
    if (n == 0 || c.logFrequency.Size() != n) return {};
    const double* fr = c.frequency.Data();
    // Frequencies come in ascending order; a lower one starts the search afresh.
    if (next_ > 0 && fr[next_ - 1] >= f) next_ = 0;
    while (next_ < n && fr[next_] < f) ++next_;
    return Between(c, next_, f, logF);
}

std::string_view CurveOperationCaption(CurveOperation op) {
    switch (op) {
        case CurveOperation::Add:
            return "Add 2 Curves";
        case CurveOperation::Subtract:
            return "Subtract 2 Curves";
        case CurveOperation::Multiply:
            return "Multiply 2 Curves";
        case CurveOperation::Divide:
            return "Divide 2 Curves";
    }
    // Reached only for a value outside the enum, giving an empty caption.
    return {};
}

bool CalcTwoCurves(const CalcSource& a, const CalcSource& b, CurveOperation op, CalcResult& out) {
    const CalcSource* sources[] = {&a, &b};
    YFreqVec axis;
    std::vector<WorkCurve> w;
    CalcResult r;
    if (!CommonAxis(sources, axis, w) || !Allocate(r, axis)) return false;
    CurveWalker wa(w[0]), wb(w[1]);
    for (int i = 0; i < axis.Size(); ++i) {
        const double f = axis.Data()[i], lf = SafeLn(f);
        const YMagPhase va = wa.At(f, lf), vb = wb.At(f, lf);
        // The operation is done on complex values rebuilt from linear magnitude and unwrapped
        // phase.
        const YComplex x = Polar(va.magnitude, va.phase), y = Polar(vb.magnitude, vb.phase);
        YComplex c;
        switch (op) {
            case CurveOperation::Add:
                c = x + y;
                break;
            case CurveOperation::Subtract:
                c = x - y;
                break;
            case CurveOperation::Multiply:
                c = x * y;
                break;
            case CurveOperation::Divide:
                c = x / y;
                break;
        }
        Store(r, i, c);
    }
    out = std::move(r);
    return true;
}

bool AverageCurves(std::span<const CalcSource* const> sources, bool complex, CalcResult& out) {
    if (sources.size() < 2) return false;
    YFreqVec axis;
    std::vector<WorkCurve> w;
    CalcResult r;
    if (!CommonAxis(sources, axis, w) || !Allocate(r, axis)) return false;
    const double count = static_cast<double>(w.size());
    std::vector<CurveWalker> walkers(w.begin(), w.end());
    for (int i = 0; i < axis.Size(); ++i) {
        const double f = axis.Data()[i], lf = SafeLn(f);
        if (complex) {
            YComplex sum;
            for (CurveWalker& c : walkers) {
                const YMagPhase v = c.At(f, lf);
                sum += Polar(v.magnitude, v.phase);
            }
            // Complex averaging lets responses of opposite phase cancel.
            Store(r, i, sum / count);
        } else {
            double magnitude = 0.0, phase = 0.0, reference = 0.0;
            for (std::size_t k = 0; k < walkers.size(); ++k) {
                const YMagPhase v = walkers[k].At(f, lf);
                if (k == 0) reference = v.phase;
                magnitude += v.magnitude;
                // Each phase is moved next to the first curve's, so that 3.1 and -3.1 rad average
                // to π (after moving -3.1 to 3.183) rather than to 0.
                phase += NextTo(v.phase, reference);
            }
            r.magnitude.Data()[i] = LinearToLevel(magnitude / count);
            r.phase.Data()[i] = WrapPhase(phase / count);
        }
    }
    out = std::move(r);
    return true;
}

double MergeLevelCorrection(const MergeSource& s) {
    if (!s.nearField) {
        // Far field: the correction is 20·log10(value) dB, and a value ≤ 0 gives -760 dB.
        const double l = s.value > 0.0 ? std::log10(s.value) : -38.0;
        return 20.0 * std::clamp(l, -38.0, 38.0);
    }
    // Near field: a = sqrt(value·1e-4/π) and the correction is -20·log10(k/a), with k = 2 for half
    // space and 4 otherwise. For value 100: a ≈ 0.0564, full space gives about -37.0 dB and half
    // space about -31.0 dB.
    const double a = std::sqrt(std::max(s.value, 0.0) * 0.0001 / std::numbers::pi);
    const double ratio = (s.halfSpace ? 2.0 : 4.0) / a;
    double l = std::log10(ratio);
    // A value ≤ 0 makes a zero and the ratio infinite, so l is forced to +38, giving -760 dB.
    if (!std::isfinite(l)) l = l > 0.0 ? 38.0 : -38.0;
    return -20.0 * std::clamp(l, -38.0, 38.0);
}

bool SpliceRange(const YDoubleVec& axis, double fs, int& low, int& high) {
    const int n = axis.Size();
    const double* f = axis.Data();
    // For fs = 1000 Hz the range is from the first point at or above 890.9 Hz to the first at or
    // above 1122.5 Hz.
    const double fl = fs * 0.8908987564835157, fh = fs * 1.122462;
    low = static_cast<int>(std::lower_bound(f, f + n, fl) - f);
    if (low >= n) return false;
    high = static_cast<int>(std::lower_bound(f, f + n, fh) - f);
    // Without a point at or above the upper end the range ends at the last point.
    if (high >= n) high = n - 1;
    // If low and high are adjacent the range is valid but has no inner points to smooth.
    return high > low;
}

bool MergeCurves(std::span<const MergeSource> sources, const MergeOptions& options, CalcResult& out) {
    if (sources.size() < 2 || !(options.speedOfSound > 0.0)) return false;
    // Each source with its level correction and path delay applied.
    std::vector<CalcSource> corrected(sources.size());
    std::vector<const CalcSource*> pointers;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const MergeSource& s = sources[k];
        if (!s.curve || !IsCalculable(*s.curve)) return false;
        CalcSource& c = corrected[k];
        if (!c.frequency.CopyFrom(s.curve->frequency) || !c.magnitude.CopyFrom(s.curve->magnitude) ||
            !c.phase.CopyFrom(s.curve->phase))
            return false;
        // The level correction shifts every dB point equally.
        c.magnitude += MergeLevelCorrection(s);
        pointers.push_back(&c);
    }
    YFreqVec axis;
    std::vector<WorkCurve> w;
    CalcResult r;
    if (!CommonAxis(pointers, axis, w) || !Allocate(r, axis)) return false;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        const double delta = sources[k].nearField ? 0.0 : sources[k].value - 1.0;
        WorkCurve& c = w[k];
        for (int i = 0; i < c.phase.Size(); ++i) {
            double& p = c.phase.Data()[i];
            if (sources[k].reversePhase) p -= std::numbers::pi;
            // A far-field source gets a delay of value - 1 over the speed of sound, as phase
            // 2π·f·delay/c at its own frequency points, before interpolation.
            p += kTwoPi * c.frequency.Data()[i] * delta / options.speedOfSound;
        }
    }
    const double fs = options.spliceFrequency;
    std::vector<CurveWalker> walkers(w.begin(), w.end());
    for (int i = 0; i < axis.Size(); ++i) {
        const double f = axis.Data()[i], lf = SafeLn(f);
        YComplex sum;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            // With splicing, near-field sources contribute only below the splice frequency and the
            // others only at or above it. Without splicing all sources are summed.
            if (options.splice && (sources[k].nearField ? !(f < fs) : !(f >= fs))) continue;
            const YMagPhase v = walkers[k].At(f, lf);
            sum += Polar(v.magnitude, v.phase);
        }
        Store(r, i, sum);
    }
    int low = 0, high = 0;
    if (options.splice && options.smooth && SpliceRange(axis, fs, low, high)) {
        const double* f = axis.Data();
        const double levelLow = r.magnitude.Data()[low], levelHigh = r.magnitude.Data()[high];
        // The phases of both ends a whole number of turns apart at most half
        // a turn, so the interpolation takes the short way round.
        const double phaseLow = r.phase.Data()[low];
        const double phaseHigh = NextTo(r.phase.Data()[high], phaseLow);
        // Inner points of the splice range are replaced by log-frequency interpolation between its
        // end values, hiding the step where sources switch.
        for (int i = low + 1; i < high; ++i) {
            r.magnitude.Data()[i] = InterpolateLog(f[i], f[low], levelLow, f[high], levelHigh);
            r.phase.Data()[i] = WrapPhase(InterpolateLog(f[i], f[low], phaseLow, f[high], phaseHigh));
        }
    }
    out = std::move(r);
    return true;
}

InvertStatus InvertCurve(const CalcSource& s, double centre, CalcResult& out) {
    if (!IsCalculable(s)) return InvertStatus::Failed;
    const int n = s.frequency.Size();
    const double* f = s.frequency.Data();
    // The centre must lie inside the curve's own range; the caller can show InvertRangeMessage.
    if (!(centre >= f[0] && centre <= f[n - 1])) return InvertStatus::OutOfRange;
    CalcResult r;
    if (!Allocate(r, s.frequency)) return InvertStatus::Failed;
    for (int i = 0; i < n; ++i) {
        const YComplex h = Polar(LevelToLinear(s.magnitude.Data()[i]), s.phase.Data()[i]);
        Store(r, i, 1.0 / h);
    }
    const int i0 = static_cast<int>(std::lower_bound(f, f + n, centre) - f);
    // The inverted curve is shifted to 0 dB at the first point at or above the centre. A 6 dB
    // level there becomes -6 dB after inversion and is then moved back up to 0 dB.
    r.magnitude -= r.magnitude.Data()[std::min(i0, n - 1)];
    out = std::move(r);
    return InvertStatus::Ok;
}

std::string InvertRangeMessage(double low, double high) {
    char text[160];
    // The buffer holds the message with both frequencies to one decimal; snprintf truncates
    // anything longer.
    std::snprintf(text, sizeof text, "The frequency is out of range ! \n\nThe range is %.1f to %.1f Hz ", low,
                  high);
    return text;
}

std::string CheckResolution(const YFreqGraphCurve& set, const Resolution& r) {
    return CheckResolution(set.Frequency(), r);
}

std::string CheckResolution(const YDoubleVec& f, const Resolution& r) {
    if (f.Empty()) return kOperationFailed;
    // The fields show the frequencies rounded; a start or stop equal to the
    // original one within a part in 10^9 counts as equal.
    const double first = f.Data()[0], last = f.Data()[f.Size() - 1];
    // Checks run in this order, so only the first problem is reported. A NaN start or stop fails
    // its comparison. A start of 19.99999999 against a first point of 20 Hz passes.
    if (!(r.start >= first * (1.0 - 1e-9))) return kRescaleStartTooLow;
    if (!(r.stop <= last * (1.0 + 1e-9))) return kRescaleStopTooHigh;
    if (!(r.start < r.stop)) return kRescaleStartAboveStop;
    if (r.pointsPerOctave < 1) return kOperationFailed;
    return {};
}

bool ResampleCurve(const YDoubleVec& oldAxis, const YDoubleVec& values, CurveKind kind, int oldPpo,
                   const YDoubleVec& axis, YDoubleVec& out) {
    const int n = oldAxis.Size();
    if (axis.Empty() || n == 0 || values.Size() != n) return false;
    const bool phase = curves::IsPhaseFamily(kind);
    YDoubleVec v;
    // Phase-family curves are unwrapped at the old resolution before interpolation and rewrapped
    // after it.
    if (phase ? !YAnaFreqDomain().UnwrapPhase(v, values, oldPpo) : !v.CopyFrom(values)) return false;
    YDoubleVec r;
    if (!r.Resize(axis.Size(), false)) return false;
    const double* f = oldAxis.Data();
    for (int j = 0; j < axis.Size(); ++j) {
        const double g = axis.Data()[j];
        // Searching from f + 1 keeps i ≥ 1, so i - 1 is always a valid point. A one-point curve
        // gives i = 1 and its single value everywhere.
        const int i = n < 2 ? n : static_cast<int>(std::upper_bound(f + 1, f + n, g) - f);
        const double x =
            i >= n ? v.Data()[n - 1] : InterpolateLog(g, f[i - 1], v.Data()[i - 1], f[i], v.Data()[i]);
        r.Data()[j] = phase ? curves::WrapPhase(x) : x;
    }
    out = std::move(r);
    return true;
}

bool ResampleSet(YFreqGraphCurve& set, const Resolution& r) {
    // The undo step is pushed first, so any failure below can restore the set with Undo.
    set.PushUndo();
    YFreqVec axis;
    std::vector<YDoubleVec> values(set.Stored().size());
    bool ok = axis.Create(r.start, r.stop, r.pointsPerOctave, false, false) && !axis.Empty();
    const int oldPpo = set.PointsPerOctave();
    for (std::size_t k = 0; ok && k < values.size(); ++k) {
        const curves::YCurve& c = *set.Stored()[k];
        // Every stored curve is resampled from the old axis before any is replaced.
        ok = ResampleCurve(set.Frequency(), c.values, c.kind, oldPpo, axis, values[k]);
    }
    if (ok) ok = set.ReplaceCurves(axis, values);
    if (!ok) set.Undo();
    return ok;
}

bool ResampleImpedance(curves::ImpedanceSet& set, const Resolution& r) {
    YFreqVec axis;
    if (!axis.Create(r.start, r.stop, r.pointsPerOctave, false, false) || axis.Empty()) return false;
    const int oldPpo = AxisPointsPerOctave(set.frequency);
    YDoubleVec magnitude, phase, loadedMagnitude, loadedPhase;
    const auto resample = [&](const YDoubleVec& values, CurveKind kind, YDoubleVec& out) {
        return ResampleCurve(set.frequency, values, kind, oldPpo, axis, out);
    };
    // All curves are resampled into locals before anything is assigned, so a failure leaves the
    // set unchanged.
    if (!resample(set.magnitude, CurveKind::Magnitude, magnitude) ||
        !resample(set.phase, CurveKind::Phase, phase))
        return false;
    if (set.hasLoaded && (!resample(set.loadedMagnitude, CurveKind::Magnitude, loadedMagnitude) ||
                          !resample(set.loadedPhase, CurveKind::Phase, loadedPhase)))
        return false;
    set.frequency = std::move(axis);
    set.magnitude = std::move(magnitude);
    set.phase = std::move(phase);
    if (set.hasLoaded) {
        set.loadedMagnitude = std::move(loadedMagnitude);
        set.loadedPhase = std::move(loadedPhase);
    }
    return true;
}

bool AddResult(curves::FreqCurveList& graph, std::string_view title, const CalcResult& result,
               const curves::SettingsBlock& currentSettings) {
    // Only the copy is marked with no stimulus and analysis kind 0xFFFF; the caller's settings
    // stay as they are.
    curves::SettingsBlock settings = currentSettings;
    settings.SetStimulusId(curves::kNoStimulus);
    settings.SetAnalysisKind(0xFFFF);
    curves::CurveInput input;
    input.frequency = &result.frequency;
    input.magnitude = &result.magnitude;
    input.phase = &result.phase;
    return graph.AddCurve(title, nullptr, input, &settings, true, true);
}

}  // namespace sonbex::postprocessing
