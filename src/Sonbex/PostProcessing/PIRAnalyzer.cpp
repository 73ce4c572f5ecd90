/*
 * Turns a sampled impulse response into a frequency response read at the frequencies of a
 * measurement axis. PirSettings is read from and written back to a byte record at fixed offsets,
 * and Clamp limits its values. Analyse copies the impulse into a zero-padded complex buffer from a
 * start chosen by the start mode, sizes the FFT with FftExponent, windows the chosen stretch and
 * transforms it. Evaluate then samples magnitude, phase and group delay at each axis frequency.
 * The minimum-phase and delay-free passes reuse the same buffer and window, and each run records
 * its exponent and window length.
 */
#include "Sonbex/PostProcessing/PIRAnalyzer.h"

#include "YLib/YAnaFreqDomain.h"
#include "YLib/YComplexDomain.h"
#include "YLib/YFft.h"
#include "YLib/YFreqVec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace sonbex::postprocessing {

namespace {

// Offsets of the measurement record.
constexpr std::size_t kSampleRate = 24, kGenFlags = 600, kSweepFile = 628, kStart = 896, kStop = 904,
                      kPointsPerOctave = 912, kPoints = 916, kAnaFlags = 2008, kTimeWindow = 2560,
                      kStartMode = 2568, kStartOffset = 2576, kFftSize = 2584, kFftWindow = 2586;
// These bits live in two different flag words: half window and add delay in the analyzer flags at
// kAnaFlags, linear sweep and table in the generator flags at kGenFlags, so the two 0x1 values
// never meet.
constexpr std::uint32_t kHalfWindowBit = 0x1, kAddDelayBit = 0x4, kLinearSweepBit = 0x2, kTableBit = 0x1;
// FftExponent's loops stop at 2^24 points; the extra doubling for linear magnitude can still add
// one more.
constexpr int kMaxExponent = 24;

// An offset whose value would run past the record yields a zero-initialised T instead of reading
// out of range; memcpy also avoids any alignment demand on the byte buffer.
template <typename T>
T Read(std::span<const std::uint8_t> r, std::size_t o) {
    T v{};
    if (o + sizeof(T) <= r.size()) std::memcpy(&v, r.data() + o, sizeof(T));
    return v;
}
// A write that would run past the record is dropped without notice.
template <typename T>
void Write(std::span<std::uint8_t> r, std::size_t o, T v) {
    if (o + sizeof(T) <= r.size()) std::memcpy(r.data() + o, &v, sizeof(T));
}

// The smallest e from 1 to 30 with 2^e >= n, e.g. n = 1001 gives 10 (1024); the cap keeps the
// shift inside a long.
int PowerOfTwoAtLeast(long n) {
    int e = 1;
    while ((1L << e) < n && e < 30) ++e;
    return e;
}

}  // namespace

// The negated test also sends NaN to the -38 floor, so 0, negatives and NaN all give -760 dB and
// anything above 1e38 gives +760 dB. Example: 0.5 gives 20 x -0.30103 = -6.0206, stored as
// -6.02059991.
double MagnitudeDb(double h) {
    double l;
    if (!(h > 0.0) || h < 1e-38)
        l = -38.0;
    else if (h > 1e38)
        l = 38.0;
    else
        l = std::log10(h);
    return std::round(20.0 * l * 1e8) / 1e8;
}

// Example: 48000 Hz gives 23950.08, rounded to 23950.
double HighestStopFrequency(double sampleRate) { return std::round(sampleRate * 0.49896); }

// A record shorter than 2720 bytes leaves every default in place. Nothing read here is
// range-checked, so Clamp has to follow for settings from a file.
PirSettings PirSettings::FromRecord(std::span<const std::uint8_t> r) {
    PirSettings s;
    if (r.size() < 2720) return s;
    s.sampleRate = Read<double>(r, kSampleRate);
    s.startHz = Read<double>(r, kStart);
    s.stopHz = Read<double>(r, kStop);
    s.pointsPerOctave = Read<std::int32_t>(r, kPointsPerOctave);
    s.linearPoints = Read<std::int32_t>(r, kPoints);
    const auto gen = Read<std::uint32_t>(r, kGenFlags);
    s.linearAxis = (gen & kLinearSweepBit) != 0;
    if (gen & kTableBit) {
        // The record is at least 2720 bytes here, so the 260-byte limit of strnlen stays inside it
        // even when the name has no terminator.
        const char* p = reinterpret_cast<const char*>(r.data() + kSweepFile);
        s.sweepTable.assign(p, strnlen(p, 260));
    }
    const auto flags = Read<std::uint32_t>(r, kAnaFlags);
    s.halfWindow = (flags & kHalfWindowBit) != 0;
    s.addDelay = (flags & kAddDelayBit) != 0;
    s.timeWindow = Read<double>(r, kTimeWindow);
    // Read as 16 bits and cast unchecked; values outside 0..3 survive until Clamp resets them.
    s.start = static_cast<WindowStart>(Read<std::uint16_t>(r, kStartMode));
    s.startOffset = Read<double>(r, kStartOffset);
    // A signed 16-bit value; 0 or below means the exponent is chosen automatically.
    s.fftExponent = Read<std::int16_t>(r, kFftSize);
    s.windowType = Read<std::int16_t>(r, kFftWindow);
    return s;
}

// Only the start offset and two bits are written. The flags word is read, changed and written back
// so its other bits keep their stored state.
void PirSettings::StoreInto(std::span<std::uint8_t> r) const {
    if (r.size() < 2720) return;
    Write<double>(r, kStartOffset, startOffset);
    auto flags = Read<std::uint32_t>(r, kAnaFlags);
    flags = halfWindow ? (flags | kHalfWindowBit) : (flags & ~kHalfWindowBit);
    flags = addDelay ? (flags | kAddDelayBit) : (flags & ~kAddDelayBit);
    Write<std::uint32_t>(r, kAnaFlags, flags);
}

// The stop is fixed first because the start's limits depend on it. Example at 48000 Hz: stop 0
// becomes 23950 and start 0 becomes min(1, 11975) = 1; a start of 30000 with stop 20000 becomes
// 10000.
bool PirSettings::Clamp(double impulseSeconds) {
    // Written as a negated range test so that a NaN rate also fails.
    if (!(sampleRate >= 1.0 && sampleRate <= 1e7)) return false;
    const double top = HighestStopFrequency(sampleRate);
    if (!(stopHz > 0.0) || stopHz > top) stopHz = top;
    if (!(startHz > 0.0)) startHz = std::min(1.0, stopHz / 2.0);
    if (startHz >= stopHz) startHz = stopHz / 2.0;
    pointsPerOctave = std::clamp(pointsPerOctave, 1, 4096);
    linearPoints = std::clamp(linearPoints, 2, 1 << 20);
    if (windowType < 0 || windowType > 6) windowType = 0;
    // 0 and below stay automatic; only a given exponent is held to 10..20.
    if (fftExponent > 0) fftExponent = std::clamp(fftExponent, 10, 20);
    const int mode = static_cast<int>(start);
    if (mode < 0 || mode > 3) start = WindowStart::Normal;
    // A missing impulse length falls back to one sample period, so the time window and offset
    // limits below still have a positive bound.
    if (!(impulseSeconds > 0.0)) impulseSeconds = 1.0 / sampleRate;
    if (!(timeWindow > 0.0) || timeWindow > impulseSeconds) timeWindow = impulseSeconds;
    if (!(startOffset >= 0.0)) startOffset = 0.0;
    if (startOffset > impulseSeconds) startOffset = impulseSeconds;
    return true;
}

// Automatic: start at 2^10, double until the FFT holds four window lengths, then until the bin
// spacing fs / 2^e is at most the start frequency, then once more for linear. Example at 48000 Hz
// with a 2400-sample window and a 20 Hz start: 4W = 9600 gives e = 14, and 48000 / 16384 = 2.93 Hz
// already meets 20 Hz, so the result is 14, or 15 when linear. A given exponent is capped at 24
// and raised only as far as 4W needs.
int YPIRAnalyzer::FftExponent(int requested, int windowSamples, double fs, double startHz, bool linear) {
    // A negative window length counts as 0, so only the frequency rule sizes the FFT.
    const long fourW = 4L * std::max(windowSamples, 0);
    int e;
    if (requested <= 0) {
        e = 10;
        while ((1L << e) < fourW && e < kMaxExponent) ++e;
        while (fs / double(1L << e) > startHz && e < kMaxExponent) ++e;
        if (linear && e < kMaxExponent + 1) ++e;
    } else {
        e = std::min(requested, kMaxExponent);
        while ((1L << e) < fourW && e < kMaxExponent) ++e;
    }
    return e;
}

// A sweep-table name takes precedence over the linear flag. The linear axis is built from
// linearPoints and the logarithmic one from pointsPerOctave. An empty result counts as failure.
bool YPIRAnalyzer::BuildAxis(const PirSettings& s, YDoubleVec& axis) {
    YFreqVec v;
    bool ok;
    if (!s.sweepTable.empty())
        ok = v.LoadTable(s.sweepTable);
    else if (s.linearAxis)
        ok = v.Create(s.startHz, s.stopHz, s.linearPoints, true, false);
    else
        ok = v.Create(s.startHz, s.stopHz, s.pointsPerOctave, false, false);
    if (!ok || v.Size() == 0) return false;
    return axis.CopyFrom(v);
}

// Magnitude and phase are taken at each exact axis frequency. Group delay is computed once over
// the whole spectrum into groupDelayWork_ and interpolated linearly between the two bins around
// each frequency. The caller must size every non-null output to the axis, because values are
// written by index.
bool YPIRAnalyzer::Evaluate(const YComplexVec& C, double fs, const YDoubleVec& axis, YDoubleVec* magnitude,
                            YDoubleVec* phase, YDoubleVec* groupDelay) {
    const int N = C.Size();
    const int n = axis.Size();
    YAnaFreqDomain fd;
    if (groupDelay && !fd.SpectrumGroupDelay(groupDelayWork_, C, fs)) return false;
    YComplexDomain cd;
    const int half = N / 2;
    for (int i = 0; i < n; ++i) {
        const double f = axis[i];
        const YMagPhase mp = cd.MagPhaseAt(C, f, fs, true, false);
        if (magnitude) (*magnitude)[i] = linearMagnitude ? mp.magnitude : MagnitudeDb(mp.magnitude);
        if (phase) (*phase)[i] = mp.phase;
        if (groupDelay) {
            // The nearest bin, kept within 1..half-1 so DC and Nyquist are never used. Example: fs
            // 48000, N 16384, f 1000 gives 341.33, so k = 341 with fk = 999.02 below f; the delay
            // is interpolated between bins 341 and 342 with weight 0.977 / 2.93 = 0.33.
            int k = int(std::lround(f * N / fs));
            k = std::clamp(k, 1, half - 1);
            const double fk = k * fs / N;
            const double bin = fs / N;
            double g;
            // Above fk the pair k, k+1 is used, below it the pair k-1, k; at the clamped ends or
            // on an exact hit the bin value is taken as it is.
            if (k < half - 1 && fk < f)
                g = groupDelayWork_[k] + (groupDelayWork_[k + 1] - groupDelayWork_[k]) * (f - fk) / bin;
            else if (k >= 2 && fk > f)
                g = groupDelayWork_[k - 1] +
                    (groupDelayWork_[k] - groupDelayWork_[k - 1]) * (f - (fk - bin)) / bin;
            else
                g = groupDelayWork_[k];
            (*groupDelay)[i] = g;
        }
    }
    return true;
}

bool YPIRAnalyzer::Analyse(const YDoubleVec& pir, PirSettings& s, YDoubleVec& axis, YDoubleVec& magnitude,
                           YDoubleVec& phase, YDoubleVec* minPhase, YDoubleVec* groupDelay,
                           YDoubleVec* minGroupDelay, bool axisGiven) {
    const double fs = s.sampleRate;
    const int len = pir.Size();
    if (len < 1 || !(fs > 0.0) || !std::isfinite(fs)) return false;
    // A given axis is used as it stands, but it still has to be non-empty.
    if (!axisGiven && !BuildAxis(s, axis)) return false;
    if (axis.Size() == 0) return false;

    YComplexVec C;
    // Copying from sample `from`: a power of two of at least len + 1.
    const auto copyFrom = [&](int from) {
        // Example: 1000 samples need at least 1001, so the buffer is 2^10 = 1024; samples before
        // `from` are dropped and the rest of the buffer stays zero.
        const int size = 1 << PowerOfTwoAtLeast(std::max(2L, long(len) + 1));
        if (!C.Resize(size, true)) return false;
        C.Fill(0.0);
        for (int i = from; i < len; ++i) C[i - from] = YComplex(pir[i], 0.0);
        return true;
    };

    // S is the index where the window starts in C. D is the kept delay in seconds, added to the
    // window length so the window still spans timeWindow after the start.
    int S = 0;
    double D = 0.0;
    switch (s.start) {
        // The arrival is the first sample at or above 10 % of the peak magnitude, and the copy
        // starts 0.1 ms (at least one sample) before it. Example at 48000 Hz: back = 5, so an
        // arrival at 300 copies from 295 and stores an offset of 6.15 ms. An all-zero impulse
        // copies from 0.
        case WindowStart::Auto: {
            double peak = 0.0;
            for (int i = 0; i < len; ++i) peak = std::max(peak, std::abs(pir[i]));
            int arrival = -1;
            for (int i = 0; i < len && peak > 0.0; ++i)
                if (std::abs(pir[i]) >= 0.1 * peak) {
                    arrival = i;
                    break;
                }
            const int back = std::max(1, int(std::lround(fs * 0.0001)));
            const int from = arrival < 0 ? 0 : std::max(0, arrival - back);
            if (!copyFrom(from)) return false;
            s.addDelay = false;
            s.startOffset = from / fs;
            break;
        }
        // The offset is rounded to a sample and held inside the impulse. With addDelay the impulse
        // stays in place with the samples before the start zeroed, so the delay remains in the
        // phase. Without it the impulse is shifted to index 0.
        case WindowStart::Manual: {
            const int from = std::clamp(int(std::lround(std::max(0.0, s.startOffset) * fs)), 0, len - 1);
            if (s.addDelay) {
                if (!copyFrom(0)) return false;
                for (int i = 0; i < from; ++i) C[i] = YComplex(0.0, 0.0);
                S = from;
                D = from / fs;
            } else if (!copyFrom(from)) {
                return false;
            }
            break;
        }
        // Normal and DelayFree both copy from sample 0; DelayFree's phase is redone at the end.
        default:
            if (!copyFrom(0)) return false;
            break;
    }

    // Example: a 0.05 s window at 48000 Hz with no delay gives W = 2400. The clamp keeps at least
    // one sample and no more than the buffer holds.
    int W = int(std::lround((std::max(0.0, s.timeWindow) + D) * fs));
    W = std::clamp(W, 1, C.Size());
    const int e = FftExponent(s.fftExponent, W, fs, s.startHz, linearMagnitude);
    // Stored before the resize, so the exponent is recorded even when the resize then fails.
    lastExponent_ = e;
    const int N = 1 << e;
    if (!C.Resize(N, true)) return false;
    // W is also held to N, so the window never runs past the transform buffer.
    W = std::min(W, N);
    lastWindow_ = W;

    const int type = std::clamp(s.windowType, 0, 6);
    // The largest complex modulus in the buffer, used to compare levels before and after
    // windowing.
    const auto peakOf = [&](const YComplexVec& v) {
        double p = 0.0;
        for (int i = 0; i < v.Size(); ++i) p = std::max(p, std::hypot(v[i].re, v[i].im));
        return p;
    };
    YFft fft;
    // The window over the W samples from S on; everything else zero.
    const auto applyWindow = [&](YComplexVec& v, int from, int length) {
        const double p1 = peakOf(v);
        const int end = std::min(from + length, v.Size());
        // The window over [from, end) alone: an empty stretch stays empty.
        YComplexVec part;
        if (!part.Resize(end - from, true)) return false;
        for (int i = from; i < end; ++i) part[i - from] = v[i];
        fft.ApplyWindow(part, end - from, type, s.halfWindow, 0);
        v.Fill(0.0);
        for (int i = from; i < end; ++i) v[i] = part[i - from];
        const double p2 = peakOf(v);
        if (s.halfWindow && p2 > 0.0 && p1 != p2)
            for (int i = 0; i < v.Size(); ++i) v[i] *= p1 / p2;
        return true;
    };
    if (!applyWindow(C, S, W)) return false;
    if (!fft.Transform(C, false)) return false;

    const int n = axis.Size();
    // Evaluate writes by index, so every requested output is sized to the axis first.
    if (!magnitude.Resize(n) || !phase.Resize(n) || (groupDelay && !groupDelay->Resize(n))) return false;
    if (!Evaluate(C, fs, axis, &magnitude, &phase, groupDelay)) return false;
    // With linear magnitude the run ends here: the minimum-phase outputs are left as passed in,
    // and no delay-free pass runs.
    if (linearMagnitude) return true;

    if ((minPhase && !minPhase->Resize(n)) || (minGroupDelay && !minGroupDelay->Resize(n))) return false;
    if (minPhase) {
        // The minimum phase works on a copy, and the size check catches a copy that failed.
        YComplexVec m = C;
        YComplexDomain cd;
        if (m.Size() != C.Size() || !cd.MinimumPhaseSpectrum(m)) return false;
        if (!Evaluate(m, fs, axis, nullptr, minPhase, minGroupDelay)) return false;
    }

    // The magnitude from the first pass stays; only phase and group delay are replaced. The peak
    // is the extreme of larger magnitude, the negative one on a tie; e.g. min -0.8 and max 0.6
    // give -0.8. The W samples from its first occurrence are copied to index 0 and windowed from
    // there, then transformed and evaluated again.
    if (s.start == WindowStart::DelayFree) {
        double hi = pir[0], lo = pir[0];
        for (int i = 0; i < len; ++i) {
            hi = std::max(hi, pir[i]);
            lo = std::min(lo, pir[i]);
        }
        const double peak = std::abs(lo) >= std::abs(hi) ? lo : hi;
        int at = 0;
        while (at < len && pir[at] != peak) ++at;
        C.Fill(0.0);
        for (int i = at; i < len && i - at < W; ++i) C[i - at] = YComplex(pir[i], 0.0);
        if (!applyWindow(C, 0, W)) return false;
        if (!fft.Transform(C, false)) return false;
        if (!Evaluate(C, fs, axis, nullptr, &phase, groupDelay)) return false;
    }
    return true;
}

}  // namespace sonbex::postprocessing
