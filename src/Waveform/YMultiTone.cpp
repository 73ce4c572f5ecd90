#include "Waveform/YMultiTone.h"

#include "YLib/YComplexVec.h"
#include "YLib/YFft.h"
#include "YLib/YFft32.h"
#include "YLib/YFreqVec.h"
#include "YLib/YMath.h"
#include "YLib/YRandom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRolePoints = 6, kRoleRandom = 15;
constexpr int kMaxAnalysisOrder = 26;
// Reference bins this far below its peak (power, 60 dB) carry no tone.
constexpr double kReferenceFloor = 1e-6;

// The smallest order of at least 9 that holds n samples (8 up to 256).
int OrderFor(long long n) {
    if (n <= 256) return 8;
    int k = 9;
    while ((1LL << k) < n && k < kMaxAnalysisOrder + 1) ++k;
    return k;
}

}  // namespace

YMultiTone::YMultiTone() : YToneStimulus(kId, "Multi-Tone", 2, true, nullptr, "Multi-Tone") {}

bool YMultiTone::GetParams(WaveformParams& records) {
    if (!valid_) return false;
    records.assign(4, WaveformParam());
    PutFrequencyRange(records, 0, startFrequency_, stopFrequency_, false);
    PutInt(records, 2, "Points per octave", "", pointsPerOctave_, 8192, 1, 1, kRolePoints, false);
    PutInt(records, 3, "Random phase", "", randomPhase_ ? 1 : 0, 1, 0, 1, kRoleRandom, false);
    return true;
}

bool YMultiTone::SetParams(WaveformParams& records) {
    if (!AdoptRecords(records, 4, [this](WaveformParams& r) { return GetParams(r); })) return false;
    if (!ValidateAll(records, {{1, 0}})) return false;
    startFrequency_ = records[0].value;
    stopFrequency_ = records[1].value;
    pointsPerOctave_ = records[2].intValue;
    randomPhase_ = records[3].intValue != 0;
    return true;
}

bool YMultiTone::GetAnalysisParams(WaveformParams& records) {
    if (!valid_) return false;
    PutSpectrumAxis(records, axis_);
    return true;
}

bool YMultiTone::SetAnalysisParams(WaveformParams& records) {
    return AdoptRecords(records, 7, [this](WaveformParams& r) { return GetAnalysisParams(r); }) &&
           TakeSpectrumAxis(records, axis_);
}

YMultiTone::Key YMultiTone::CurrentKey() const {
    return {sampleRate_,      startFrequency_, stopFrequency_, axis_.start,
            pointsPerOctave_, axis_.points,    randomPhase_};
}

bool YMultiTone::Build() {
    const double fs = sampleRate_;
    // Long enough for two periods of the lowest frequency (at least 0.2 s),
    // and fine enough to resolve the two lowest tones.
    const double fl = std::min(startFrequency_, axis_.start);
    const int P = std::max(pointsPerOctave_, axis_.points);
    if (!(fl > 0.0) || P < 1) return false;
    const double T = std::max(2.0 / fl, 0.2);
    int k = OrderFor(std::llround(T * fs));
    const int kRefine = fs > 48000.0 ? 16 : 15;
    const double minSpacing = fl * (std::exp2(1.0 / P) - 1.0);
    while (k < kRefine && fs / std::ldexp(1.0, k) > minSpacing) ++k;
    const int order = std::min(k + 1, fs > 48000.0 ? 17 : 16);
    const int N = 1 << order;

    YFreqVec tones;
    if (!StimulusFrequencies(tones, startFrequency_, stopFrequency_, pointsPerOctave_, false, false, false))
        return false;
    std::vector<float> buffer;
    try {
        buffer.assign(2 * std::size_t(N), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double spacing = fs / N;
    YRandom random(kPhaseSeed);
    const double twoPi = 2.0 * std::numbers::pi;
    for (double f : tones) {
        const long long bin = std::max(1LL, std::llround(f / spacing));
        double phase = 0.0;
        if (randomPhase_) phase = std::fmod(random.Next() * twoPi / YRandom::kMax, twoPi) - std::numbers::pi;
        if (bin >= N / 2) continue;  // at or above Nyquist
        buffer[2 * bin] = float(std::cos(phase));
        buffer[2 * bin + 1] = float(std::sin(phase));
    }
    toneBins_ = 0;
    for (int b = 1; b < N / 2; ++b) toneBins_ += buffer[2 * b] != 0.0f || buffer[2 * b + 1] != 0.0f;
    if (!YFft32().Transform32(buffer.data(), order, true) || !samples_.Resize(N, false)) return false;
    double peak = 0.0;
    for (int i = 0; i < N; ++i) {
        samples_.Data()[i] = buffer[2 * std::size_t(i)];
        peak = std::max(peak, std::abs(samples_.Data()[i]));
    }
    if (!(peak > 0.0)) return false;
    samples_ /= peak;
    fftOrder_ = order;
    return true;
}

bool YMultiTone::Generate() {
    pcm_.clear();
    if (!valid_) return false;
    const Key key = CurrentKey();
    if (!generated_ || !(key == generatedKey_)) {
        generated_ = false;
        if (!Build()) {
            samples_.Resize(0);
            return false;
        }
        generated_ = true;
        generatedKey_ = key;
    }
    return Render();
}

bool YMultiTone::Analyze(RecordedChannels recording, ResponseList& responses, int count,
                         std::uint32_t flags) {
    ClearResponses(responses);
    if (!valid_ || samples_.Empty()) return false;
    // One whole period of the recording against one of the stimulus: every
    // tone lies on a bin of the period's transform, and the device's steady
    // response to a tone is the ratio of the two spectra there, whatever the
    // delay. (A window shorter than the period smears the tones into the
    // bins between them, where such a ratio is exact only for a flat gain.)
    const int N = samples_.Size();
    YDoubleVec a, b;
    if (!ExtractPeriods(a, b, recording, N, count, (flags & kAnalyzeSkipFirst) != 0)) return false;
    if (!stereo_ && !b.CopyFrom(samples_)) return false;
    if (a.Size() != N || b.Size() != N) return false;
    const YFft fft;
    YComplexVec X, Y;
    if (!fft.TransformReal(a, X) || !fft.TransformReal(b, Y)) return false;

    // The tone bins: where the reference carries the tones' energy.
    double peak = 0.0;
    for (int k = 1; k < N / 2; ++k) peak = std::max(peak, Norm(Y.Data()[k]));
    if (!(peak > 0.0) || !std::isfinite(peak)) return false;
    std::vector<int> bins;
    for (int k = 1; k < N / 2; ++k)
        if (Norm(Y.Data()[k]) > peak * kReferenceFloor) bins.push_back(k);
    if (bins.empty()) return false;

    // The bulk delay D (samples): the peak of the circular cross-correlation
    // over the tones. The phase left after it is slow, so it can be followed
    // from tone to tone and interpolated between tones.
    YComplexVec cross(N);
    if (cross.Size() != N) return false;
    for (int k : bins) {
        const YComplex c = X.Data()[k] * YComplex{Y.Data()[k].re, -Y.Data()[k].im};
        cross.Data()[k] = c;
        cross.Data()[N - k] = YComplex{c.re, -c.im};
    }
    if (!fft.Transform(cross, true)) return false;
    int delay = 0;
    for (int n = 1; n < N; ++n)
        if (cross.Data()[n].re > cross.Data()[delay].re) delay = n;
    const double D = delay > N / 2 ? delay - N : delay;

    const double twoPi = 2.0 * std::numbers::pi, binHz = sampleRate_ / N;
    std::vector<double> f(bins.size()), level(bins.size()), rest(bins.size());
    for (std::size_t i = 0; i < bins.size(); ++i) {
        const int k = bins[i];
        const YComplex y = Y.Data()[k];
        const YComplex h = X.Data()[k] * YComplex{y.re, -y.im} / Norm(y);
        f[i] = k * binHz;
        level[i] = std::log(std::max(Abs(h), 1e-300));
        double r = Arg(h) + twoPi * k * D / N;
        if (i > 0) r -= twoPi * std::round((r - rest[i - 1]) / twoPi);
        rest[i] = r;
    }

    YFreqVec axis;
    if (!AnalysisAxis(axis_.start, axis_.stop, axis_.points, axis_.linear, axis)) return false;
    responses.resize(3);
    responses[0].tag = ResponseEntry::kFrequency;
    responses[1].tag = ResponseEntry::kMagnitude;
    responses[2].tag = ResponseEntry::kPhase;
    YDoubleVec& mag = responses[1].data;
    YDoubleVec& phase = responses[2].data;
    if (!responses[0].data.CopyFrom(axis) || !mag.Resize(axis.Size(), false) ||
        !phase.Resize(axis.Size(), false)) {
        ClearResponses(responses);
        return false;
    }
    // Between two tones: level and slow phase straight in log frequency;
    // outside the tones the nearest one holds.
    for (int i = 0; i < axis.Size(); ++i) {
        const double fi = axis.Data()[i];
        const auto above = std::lower_bound(f.begin(), f.end(), fi);
        double l, r;
        if (above == f.begin() || above == f.end()) {
            const std::size_t j = above == f.begin() ? 0 : f.size() - 1;
            l = level[j];
            r = rest[j];
        } else {
            const std::size_t j = std::size_t(above - f.begin());
            l = InterpolateLog(fi, f[j - 1], level[j - 1], f[j], level[j]);
            r = InterpolateLog(fi, f[j - 1], rest[j - 1], f[j], rest[j]);
        }
        mag.Data()[i] = std::exp(l);
        phase.Data()[i] = WrapPhase(r - twoPi * fi * D / sampleRate_);
    }
    return true;
}
