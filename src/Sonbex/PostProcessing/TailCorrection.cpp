/*
 * Extends frequency curves beyond a kept frequency range. MakeTailAxis picks the kept range from
 * the crossovers and builds a new axis that keeps the original per-octave spacing down to newStart
 * and up to newStop. ExtendCurve places a curve's kept values on that axis and fills the new
 * points from straight lines in log frequency fitted to each end's outer third octave.
 * TailCorrection applies this to every stored curve of a frequency set, and ZTailCorrection to an
 * impedance set through ExtendImpedance. TailCorrectDocument dispatches by document type, keeps an
 * undo snapshot and reports failure to the user.
 */
#include "Sonbex/PostProcessing/TailCorrection.h"

#include "Platform/IPrompt.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "YLib/YAnaFreqDomain.h"

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

using curves::CurveKind;

namespace {

// Lets a crossover typed to 0.01 Hz match a point stored with more digits; e.g. 99.996 rounds to
// 100.00.
double RoundedHz(double f) { return std::round(f * 100.0) / 100.0; }

// Slope per octave between points a and b, 0 when they share a frequency.
double SlopePerOctave(const double* f, const double* v, int a, int b) {
    // Example: 6 dB more from 100 to 400 Hz is 6 / log2(4) = 3 dB per octave.
    return f[b] > f[a] ? (v[b] - v[a]) / std::log2(f[b] / f[a]) : 0.0;
}

// Any kind that is not magnitude, phase or group delay is extrapolated as a value that may not go
// below 0.
TailValues ValuesOf(CurveKind k) {
    if (k == CurveKind::Magnitude) return TailValues::Level;
    if (curves::IsPhaseFamily(k)) return TailValues::Phase;
    if (curves::IsGroupDelayFamily(k)) return TailValues::Linear;
    return TailValues::Positive;
}

// Ohms as dB and back, for extrapolating an impedance by its level.
double OhmsToDb(double z) { return 20.0 * std::clamp(z > 0.0 ? std::log10(z) : -38.0, -38.0, 38.0); }

// The magnitude is extended as a dB level and converted back to ohms, and the phase is extended as
// phase. A zero or negative impedance enters as -760 dB and comes back as 1e-38 ohm.
bool ExtendImpedance(const YDoubleVec& f, const YDoubleVec& magnitude, const YDoubleVec& phase,
                     const TailAxis& axis, double minimum, YDoubleVec& outMagnitude, YDoubleVec& outPhase) {
    YDoubleVec db;
    if (!db.Resize(magnitude.Size(), false)) return false;
    for (int i = 0; i < magnitude.Size(); ++i) db.Data()[i] = OhmsToDb(magnitude.Data()[i]);
    YDoubleVec m, p;
    if (!ExtendCurve(f, db, axis, TailValues::ImpedanceLevel, m) ||
        !ExtendCurve(f, phase, axis, TailValues::Phase, p))
        return false;
    for (int i = 0; i < m.Size(); ++i) m.Data()[i] = std::pow(10.0, m.Data()[i] / 20.0);
    // The floor applies to the new points; the phase they take is that of the
    // nearest point above that was at or above the floor.
    const int keptFirst = axis.below, keptLast = axis.below + (axis.keptEnd - axis.keptStart);
    if (minimum > 0.0) {
        double phaseAbove = 0.0;
        // Walking down from the top lets phaseAbove track the nearest higher point at or above the
        // floor. Kept points below the floor keep their values.
        for (int i = m.Size() - 1; i >= 0; --i) {
            const bool added = i < keptFirst || i > keptLast;
            if (m.Data()[i] >= minimum) {
                phaseAbove = p.Data()[i];
            } else if (added) {
                m.Data()[i] = minimum;
                p.Data()[i] = phaseAbove;
            }
        }
    }
    outMagnitude = std::move(m);
    outPhase = std::move(p);
    return true;
}

}  // namespace

bool MakeTailAxis(const YDoubleVec& frequency, const TailSettings& s, TailAxis& out) {
    const int n = frequency.Size();
    if (!curves::IsUsableFrequencyAxis(frequency)) return false;
    if (!(s.newStart > 0.0) || !(s.lowCrossover <= s.highCrossover) || !std::isfinite(s.newStop))
        return false;
    const double* f = frequency.Data();
    int start = 0;
    while (start < n && RoundedHz(f[start]) < s.lowCrossover) ++start;
    if (start >= n) return false;
    // The search for the end starts one point later. If start is the last point, end is pulled
    // back onto it, and the test below rejects the range.
    int end = start + 1;
    while (end < n && RoundedHz(f[end]) < s.highCrossover) ++end;
    if (end >= n) end = n - 1;
    if (!(start < end)) return false;
    // The kept range must lie inside the new span; the new ends only extend it, never cut into it.
    if (s.newStart > f[start] || s.newStop < f[end]) return false;
    const int ppo = AxisPointsPerOctave(frequency);
    if (ppo < 1) return false;
    // The step ratio of the original axis, e.g. 24 points per octave gives 2^(1/24), about 1.029.
    const double r = std::pow(2.0, 1.0 / ppo);
    // A new point within a part in 10^9 of the new end is that end.
    constexpr double kClose = 1e-9;
    std::vector<double> low;
    if (s.newStart < f[start]) {
        // Points step down from the kept start until one comes within kClose of the new start,
        // which then ends the list exactly. Example: a kept start of 100 Hz, 3 per octave and a
        // new start of 60 give 79.37, 63.00, then 60. The list runs downward and is written
        // reversed below.
        for (double g = f[start] / r;; g /= r) {
            if (g <= s.newStart * (1.0 + kClose)) {
                low.push_back(s.newStart);
                break;
            }
            low.push_back(g);
        }
    }
    std::vector<double> high;
    if (s.newStop > f[end]) {
        for (double g = f[end] * r;; g *= r) {
            if (g >= s.newStop * (1.0 - kClose)) {
                high.push_back(s.newStop);
                break;
            }
            high.push_back(g);
        }
    }
    const std::size_t total = low.size() + static_cast<std::size_t>(end - start + 1) + high.size();
    // More than 2^24 points are refused before any memory is taken.
    if (total > static_cast<std::size_t>(1) << 24) return false;
    TailAxis a;
    if (!a.frequency.Resize(static_cast<int>(total), false)) return false;
    int j = 0;
    for (auto it = low.rbegin(); it != low.rend(); ++it) a.frequency.Data()[j++] = *it;
    for (int i = start; i <= end; ++i) a.frequency.Data()[j++] = f[i];
    for (double g : high) a.frequency.Data()[j++] = g;
    // keptStart and keptEnd index the original axis, and below counts the new low points, so kept
    // point k sits at index below + k of the new axis.
    a.keptStart = start;
    a.keptEnd = end;
    a.below = static_cast<int>(low.size());
    out = std::move(a);
    return true;
}

bool ExtendCurve(const YDoubleVec& frequency, const YDoubleVec& values, const TailAxis& axis, TailValues kind,
                 YDoubleVec& out) {
    const int kept = axis.keptEnd - axis.keptStart + 1;
    // Needs matching sizes, a kept range of at least two points inside the original axis, and a
    // new axis with room for it.
    if (values.Size() != frequency.Size() || axis.keptStart < 0 || axis.keptEnd >= frequency.Size() ||
        kept < 2 || axis.below + kept > axis.frequency.Size())
        return false;
    YDoubleVec keptF, keptV;
    if (!keptF.Resize(kept, false) || !keptV.Resize(kept, false)) return false;
    for (int i = 0; i < kept; ++i) {
        keptF.Data()[i] = frequency.Data()[axis.keptStart + i];
        keptV.Data()[i] = values.Data()[axis.keptStart + i];
    }
    // The phase is unwrapped over the kept range first, so ±π jumps do not enter the end slopes.
    if (kind == TailValues::Phase &&
        !YAnaFreqDomain().UnwrapPhase(keptV, keptV, AxisPointsPerOctave(frequency)))
        return false;
    const double* f = keptF.Data();
    const double* v = keptV.Data();
    const double third = std::cbrt(2.0);
    int lowEnd = 0;
    while (lowEnd < kept - 1 && f[lowEnd] < f[0] * third) ++lowEnd;
    int highStart = kept - 1;
    while (highStart > 0 && !(f[highStart] < f[kept - 1] / third)) --highStart;
    double lowSlope = SlopePerOctave(f, v, 0, lowEnd);
    double highSlope = SlopePerOctave(f, v, highStart, kept - 1);
    if (kind == TailValues::Level || kind == TailValues::ImpedanceLevel) {
        // Beyond either end a level may fall but never rise: a rising
        // extrapolation would invent response where nothing was measured.
        // An impedance's rise at the top is the voice coil's inductance,
        // which goes on.
        lowSlope = std::max(lowSlope, 0.0);
        if (kind == TailValues::Level) highSlope = std::min(highSlope, 0.0);
    }
    YDoubleVec r;
    if (!r.Resize(axis.frequency.Size(), false)) return false;
    for (int i = 0; i < r.Size(); ++i) {
        // k < 0 is a new low point, k >= kept a new high point, and anything else a kept point.
        const int k = i - axis.below;
        double x;
        if (k < 0)
            x = v[0] + lowSlope * std::log2(axis.frequency.Data()[i] / f[0]);
        else if (k >= kept)
            x = v[kept - 1] + highSlope * std::log2(axis.frequency.Data()[i] / f[kept - 1]);
        else
            x = v[k];
        // Phase is extrapolated unwrapped and wrapped only at the end.
        if (kind == TailValues::Phase) x = curves::WrapPhase(x);
        if (kind == TailValues::Positive) x = std::max(x, 0.0);
        r.Data()[i] = x;
    }
    // Kept points keep their values bit for bit.
    for (int k = 0; k < kept; ++k) r.Data()[axis.below + k] = values.Data()[axis.keptStart + k];
    out = std::move(r);
    return true;
}

// Every curve is extended into a separate vector first, so a failure leaves the set untouched with
// no snapshot. The undo snapshot is pushed only then, and it is undone again if the replacement
// fails.
bool TailCorrection(curves::YFreqGraphCurve& set, const TailSettings& s) {
    TailAxis axis;
    if (!MakeTailAxis(set.Frequency(), s, axis)) return false;
    std::vector<YDoubleVec> values(set.Stored().size());
    for (std::size_t k = 0; k < values.size(); ++k) {
        const curves::YCurve& c = *set.Stored()[k];
        if (!ExtendCurve(set.Frequency(), c.values, axis, ValuesOf(c.kind), values[k])) return false;
    }
    set.PushUndo();
    if (!set.ReplaceCurves(axis.frequency, values)) {
        set.Undo();
        return false;
    }
    return true;
}

bool ZTailCorrection(curves::ImpedanceSet& set, const TailSettings& s) {
    TailAxis axis;
    // A negative or NaN floor is refused, as is an axis MakeTailAxis rejects.
    if (!(s.minimumImpedance >= 0.0) || !MakeTailAxis(set.frequency, s, axis)) return false;
    const int n = set.frequency.Size();
    if (set.magnitude.Size() != n || set.phase.Size() != n) return false;
    YDoubleVec m, p, lm, lp;
    if (!ExtendImpedance(set.frequency, set.magnitude, set.phase, axis, s.minimumImpedance, m, p))
        return false;
    // A set without a loaded curve holds one dummy element in each loaded vector.
    const bool loaded = set.hasLoaded && set.loadedMagnitude.Size() == n && set.loadedPhase.Size() == n;
    if (loaded && !ExtendImpedance(set.frequency, set.loadedMagnitude, set.loadedPhase, axis,
                                   s.minimumImpedance, lm, lp))
        return false;
    // The set is changed only after every extension has succeeded, so a failure leaves it whole.
    set.frequency = std::move(axis.frequency);
    set.magnitude = std::move(m);
    set.phase = std::move(p);
    if (loaded) {
        set.loadedMagnitude = std::move(lm);
        set.loadedPhase = std::move(lp);
    }
    return true;
}

// Keeps a full copy of the set with the document's unsaved mark; Undo restores the newest copy and
// drops it.
void ImpedanceUndo::Push(const curves::ImpedanceSet& set, bool modified) {
    auto snap = std::make_unique<Snapshot>();
    snap->set = set;
    snap->modified = modified;
    stack_.push_back(std::move(snap));
}

bool ImpedanceUndo::Undo(curves::ImpedanceSet& set, bool& modified) {
    if (stack_.empty()) return false;
    std::unique_ptr<Snapshot> snap = std::move(stack_.back());
    stack_.pop_back();
    set = std::move(snap->set);
    modified = snap->modified;
    return true;
}

// A frequency file uses the set's own undo inside TailCorrection and fails on an index past its
// sets. An impedance file is copied beforehand, and the copy is pushed with the earlier unsaved
// mark only on success. Any other file type fails with the prompt.
bool TailCorrectDocument(curves::CurveDocument& doc, std::size_t index, const TailSettings& s,
                         ImpedanceUndo* impedanceUndo, platform::IPrompt& prompt) {
    bool ok = false;
    if (doc.Type() == curves::CurveFileType::Sxf) {
        ok = index < doc.frequency.Size() && TailCorrection(doc.frequency[index], s);
    } else if (doc.Type() == curves::CurveFileType::Sxz) {
        curves::ImpedanceSet before = doc.impedance;
        ok = ZTailCorrection(doc.impedance, s);
        if (ok && impedanceUndo) impedanceUndo->Push(before, doc.IsModified());
    }
    if (!ok) {
        prompt.Show(kTailFailed, platform::PromptIcon::Error);
        return false;
    }
    doc.SetModified(true);
    return true;
}

}  // namespace sonbex::postprocessing
