/*
 * Pairs a free-air and a loaded impedance measurement into one ImpedanceSet. PairImpedanceCurves
 * checks both curves, then either copies them when SameFrequencyAxis holds, or builds a
 * logarithmic axis spanning both and resamples each curve through a spectrum of 2^kSpectrumOrder
 * bins. The set is assembled locally and moved into `out` only at the end, so every early false
 * leaves `out` as it was.
 */
#include "Sonbex/PostProcessing/ImpedancePair.h"

#include "Sonbex/Curves/SettingsBlock.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "YLib/YComplexDomain.h"
#include "YLib/YComplexVec.h"
#include "YLib/YFreqVec.h"

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

namespace {

// 2^18 bins: fine enough below the first points of a measured axis.
constexpr int kSpectrumOrder = 18;

// Checks what the resampling needs: at least two points, equal lengths, positive strictly rising
// finite frequencies and finite magnitudes and phases.
bool UsableCurve(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p) {
    const int n = f.Size();
    if (n < 2 || m.Size() != n || p.Size() != n) return false;
    for (int i = 0; i < n; ++i) {
        const double fi = f.Data()[i];
        if (!std::isfinite(fi) || !(fi > 0.0) || (i > 0 && !(fi > f.Data()[i - 1]))) return false;
        if (!std::isfinite(m.Data()[i]) || !std::isfinite(p.Data()[i])) return false;
    }
    return true;
}

bool Resample(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p, const YFreqVec& axis,
              YDoubleVec& mag, YDoubleVec& phase) {
    const YComplexDomain domain;
    // The rate is twice the highest axis frequency, so that frequency sits at the Nyquist limit of
    // the spectrum.
    const double rate = 2.0 * axis.Data()[axis.Size() - 1];
    YComplexVec spectrum;
    if (!domain.MakeSpectrum(spectrum, kSpectrumOrder, f, m, p, false, rate)) return false;
    // Resize fails when the vectors cannot be allocated.
    if (!mag.Resize(axis.Size()) || !phase.Resize(axis.Size())) return false;
    for (int i = 0; i < axis.Size(); ++i) {
        const YMagPhase v = domain.MagPhaseAt(spectrum, axis.Data()[i], rate, true, false);
        mag.Data()[i] = v.magnitude;
        phase.Data()[i] = v.phase;
    }
    return true;
}

}  // namespace

bool SameFrequencyAxis(const YDoubleVec& a, const YDoubleVec& b) {
    if (a.Size() != b.Size()) return false;
    for (int i = 0; i < a.Size(); ++i) {
        const double x = a.Data()[i], y = b.Data()[i];
        // The tolerance scales with the larger value: at 20 kHz two points may differ by up to
        // 2e-5 Hz. Written as !(... <= ...) so a NaN on either side counts as unequal.
        if (!(std::abs(x - y) <= 1e-9 * std::max(std::abs(x), std::abs(y)))) return false;
    }
    return true;
}

bool PairImpedanceCurves(const curves::ImpedanceSet& freeAir, const curves::ImpedanceSet& loaded,
                         std::string_view title, curves::ImpedanceSet& out, bool* resampled) {
    if (!UsableCurve(freeAir.frequency, freeAir.magnitude, freeAir.phase) ||
        !UsableCurve(loaded.frequency, loaded.magnitude, loaded.phase))
        return false;
    curves::ImpedanceSet set;
    const bool same = SameFrequencyAxis(freeAir.frequency, loaded.frequency);
    if (same) {
        set.frequency = freeAir.frequency;
        set.magnitude = freeAir.magnitude;
        set.phase = freeAir.phase;
        set.loadedMagnitude = loaded.magnitude;
        set.loadedPhase = loaded.phase;
    } else {
        const YDoubleVec &f1 = freeAir.frequency, &f2 = loaded.frequency;
        const double lo = std::min(f1.Data()[0], f2.Data()[0]);
        const double hi = std::max(f1.Data()[f1.Size() - 1], f2.Data()[f2.Size() - 1]);
        // The denser axis wins: 24 and 48 points per octave give 48.
        const int ppo = std::max(AxisPointsPerOctave(f1), AxisPointsPerOctave(f2));
        YFreqVec axis;
        // ppo is 0 when either axis cannot be read; an axis of fewer than two points is refused as
        // well.
        if (ppo <= 0 || !axis.Create(lo, hi, ppo, false, false) || axis.Size() < 2) return false;
        if (!Resample(f1, freeAir.magnitude, freeAir.phase, axis, set.magnitude, set.phase) ||
            !Resample(f2, loaded.magnitude, loaded.phase, axis, set.loadedMagnitude, set.loadedPhase))
            return false;
        // The axis is stored only once both curves have been resampled onto it.
        set.frequency = axis;
    }
    set.hasLoaded = true;
    set.header.settings = freeAir.header.settings;
    // No stimulus and measurement type 0xFFFF mark the paired set as computed, not measured.
    set.header.settings.SetStimulusId(curves::kNoStimulus);
    set.header.settings.SetAnalysisKind(0xFFFF);
    set.header.SetTitle(title);
    out = std::move(set);
    if (resampled) *resampled = !same;
    return true;
}

}  // namespace sonbex::postprocessing
