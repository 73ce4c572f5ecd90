/*
 * Turns a frequency curve set's magnitude and phase into an impulse response: it chooses a sample
 * rate and a power-of-two transform size, rebuilds the complex spectrum, inverse-transforms it and
 * keeps the real part of the first half as the record's samples. The record takes the set's header
 * with the rate, stimulus and analysis kind replaced.
 */
#include "Sonbex/Views/ImpulseFromCurve.h"

#include "Sonbex/Curves/YFreqGraphCurve.h"
#include "YLib/YAnaFreqDomain.h"
#include "YLib/YComplexDomain.h"
#include "YLib/YComplexVec.h"
#include "YLib/YFft.h"

#include <cmath>
#include <numbers>

namespace sonbex::views {

using curves::CurveKind;

bool ConvertToImpulse(const curves::YFreqGraphCurve& set, bool phaseUnwrapped, ImpulseConversion& out) {
    const YDoubleVec& f = set.Frequency();
    const curves::YCurve* mag = set.FindCurve(CurveKind::Magnitude, true);
    const curves::YCurve* ph = set.FindCurve(CurveKind::Phase, true);
    if (!mag || !ph || f.Size() < 2 || mag->values.Size() != f.Size() || ph->values.Size() != f.Size())
        return false;
    double fs = set.Header().settings.SampleRate();
    // Without a valid rate in the settings, twice the highest frequency of the axis is used.
    if (!(fs > 0.0) || !std::isfinite(fs)) fs = 2.0 * f[f.Size() - 1];
    // The lowest positive frequency of the axis.
    double lowest = 0.0;
    for (int i = 0; i < f.Size() && !(lowest > 0.0); ++i)
        if (f[i] > 0.0) lowest = f[i];
    if (!(lowest > 0.0) || !(fs > 0.0)) return false;
    int d = 15;
    while (d < kMaxImpulseTransformBits && fs / std::ldexp(1.0, d) > 0.499 * lowest) ++d;
    out.note.clear();
    // Still too coarse here only when the loop stopped at the cap.
    if (fs / std::ldexp(1.0, d) > 0.499 * lowest)
        out.note = "The curve reaches down further than a transform of 2^" + std::to_string(d) +
                   " points resolves; its lowest frequencies are left out.";
    // The phase as the window shows it (unwrapped or not), back in radians and wrapped.
    YDoubleVec phase(ph->values);
    if (phaseUnwrapped) YAnaFreqDomain().UnwrapPhase(phase, phase, set.PointsPerOctave());
    for (int i = 0; i < phase.Size(); ++i) phase[i] = curves::WrapPhase(phase[i]);
    YComplexVec spectrum;
    if (!YComplexDomain().MakeSpectrum(spectrum, d, f, mag->values, phase, true, fs)) return false;
    if (!YFft().InverseTransform(spectrum)) return false;
    // Only the first half of the transform's output is kept as samples.
    const int n = (1 << d) / 2;
    if (!out.record.samples.Resize(n, false)) return false;
    for (int i = 0; i < n; ++i) out.record.samples[i] = spectrum[i].re;
    out.record.header = set.Header();
    out.record.header.settings.SetSampleRate(fs);
    out.record.header.settings.SetStimulusId(curves::kNoStimulus);
    out.record.header.settings.SetAnalysisKind(0xFFFF);
    out.transformBits = d;
    return true;
}

}  // namespace sonbex::views
