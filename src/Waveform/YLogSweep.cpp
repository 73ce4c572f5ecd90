/*
 * Builds an exponential sine sweep and measures a device by dividing the spectrum of the recorded
 * period by the spectrum of a reference. The reference is the second recorded channel in stereo or
 * mode 1, and otherwise the generated sweep. Generate fills samples_ through MakeSweep and renders
 * it. Analyze needs a successful Generate first, because samples_ sets the period length and may
 * serve as the reference. Analyze leaves the transfer in transfer_, which GetResult and
 * AppendDistortion read. ReferenceLevel caches a level factor per sample rate, and generatedPeak_
 * with generatedOrder_ caches the largest bin of the generated sweep for one transform order.
 */
#include "Waveform/YLogSweep.h"

#include "YLib/YFftKernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Role tags attached to the parameter records built below.
constexpr int kRoleStart = 2, kRoleStop = 3, kRolePoints = 6, kRoleDuration = 7, kRoleLinear = 10;
constexpr int kCompensationFlags = 0;
// Caps the sweep length before it is converted to int in MakeSweep. For example, 48 kHz at 1 s per
// octave over 10 octaves needs only 480001 samples.
constexpr int kMaxSweepSamples = 1 << 28;

// The sweep the level constants were set for.
constexpr double kReferenceStart = 20.0, kReferenceStop = 20000.0, kReferenceDuration = 0.1;

struct LevelRow {
    long rate;
    double db;
};
// Rates are looked up by exact integer match. The last row is the fallback for any rate not
// listed.
constexpr LevelRow kLevels[] = {{11025, 29.1},  {12000, 28.43}, {22050, 29.21}, {24000, 28.48},
                                {44100, 29.31}, {48000, 28.6},  {88200, 29.53}, {0, 28.84}};

// For example, 44100 gives 29.31 and 96000 falls through to the last row, 28.84.
double LevelConstantDb(long rate) {
    for (const LevelRow& row : kLevels)
        if (row.rate == rate) return row.db;
    return kLevels[std::size(kLevels) - 1].db;
}

// 10·log10(x) with the logarithm limited to ±38.
double ClampedTenLog(double x) {
    // A non-positive x counts as the lower limit, so the result always lies within -380..380 dB.
    const double l = x > 0.0 ? std::log10(x) : -38.0;
    return 10.0 * std::clamp(l, -38.0, 38.0);
}

// The transform order of the analysis: the smallest k >= 8 with 2^k >= n, n
// the length of the sweep played (the period the recording is cut into).
int OrderFor(long long n) {
    // For example, n = 4801 gives k = 13 (8192), and any n up to 256 gives 8.
    int k = 8;
    while ((1LL << k) < n) ++k;
    return k;
}

// The order the level constants were set with: the smallest k >= 8 with 2^k
// >= 2·n.
int ReferenceOrderFor(long long n) { return OrderFor(2 * n); }

template <class Vector>
double MaxMagnitude(const Vector& v) {
    // Tracks the squared magnitude so that only one square root is taken at the end. An empty
    // vector gives 0.
    double peak = 0.0;
    for (const YComplex& z : v) peak = std::max(peak, Norm(z));
    return std::sqrt(peak);
}

bool ValidRange(double f1, double f2, double duration) {
    // Comparisons alone would let NaN through, hence the isfinite checks. f1 > 0 keeps log2(f2 /
    // f1) defined.
    return std::isfinite(f1) && std::isfinite(f2) && std::isfinite(duration) && f1 > 0.0 && f1 < f2 &&
           duration > 0.0;
}

}  // namespace

YLogSweep::YLogSweep() : YWaveformBase(kId, "Log Sine Sweep", 0, false) {}

bool YLogSweep::MakeSweep(YDoubleVec& out, double sampleRate, double f1, double f2,
                          double durationPerOctave) {
    // The negated test also rejects a NaN rate.
    if (!ValidRange(f1, f2, durationPerOctave) || !(sampleRate > 0.0)) return false;
    const double octaves = std::log2(f2 / f1);
    // Worked example: 48 kHz, 20 Hz to 20 kHz, 0.1 s per octave gives 9.966 octaves and 47835.8
    // samples, which rounds to 47836, plus one: 47837.
    const double length = std::round(sampleRate * durationPerOctave * octaves) + 1.0;
    // The negated comparison also rejects NaN or infinite lengths before the int conversion.
    if (!(length <= kMaxSweepSamples) || !out.Resize(int(length), false)) return false;
    const int n = out.Size();
    const double T = octaves * durationPerOctave;
    // K makes the instantaneous frequency f1·e^(K·t) reach f2 at t = T. With A = f1 / K, the
    // derivative of the phase 2π·A·e^(K·t) is exactly 2π·f1·e^(K·t).
    const double K = std::log(f2 / f1) / T;
    const double A = f1 / K;
    const double dt = T / n;
    const double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i) out.Data()[i] = std::sin(twoPi * (A * std::exp(K * (i * dt)) - 1.0));
    return true;
}

template <class Vector>
bool YLogSweep::Spectrum(const YDoubleVec& v, int k, Vector& out, bool full) {
    // For the half spectrum, n/2 + 1 complex values hold n + 2 doubles, which is room for the n
    // real samples.
    const std::size_t n = std::size_t(1) << k;
    try {
        // A failed allocation or an impossible size ends in false instead of an exception.
        out.resize(full ? n : n / 2 + 1);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // The real transform takes the samples in the first n doubles.
    double* data = reinterpret_cast<double*>(out.data());
    // A longer input is cut at n samples, and a shorter one is zero padded.
    const std::size_t used = std::min<std::size_t>(v.Size(), n);
    std::copy_n(v.Data(), used, data);
    std::fill(data + used, data + n, 0.0);
    return full ? fftkernel::TransformReal(data, k) : fftkernel::TransformRealHalf(data, k);
}

void YLogSweep::PutRange(WaveformParams& records) const {
    // Every earlier record is replaced. The frequency maxima are placeholders that ValidateReal
    // and ValidateRange resolve against the sample rate.
    records.assign(4, WaveformParam());
    PutReal(records, 0, "Start frequency", "Hz", startFrequency_, WaveformParam::kNyquistPlaceholder, 1.0,
            -1.0, kRoleStart, true);
    PutReal(records, 1, "Stop frequency", "Hz", stopFrequency_, WaveformParam::kNyquistPlaceholder, 1.0, -1.0,
            kRoleStop, true);
}

bool YLogSweep::GetParams(WaveformParams& records) {
    if (!valid_) return false;
    PutRange(records);
    // The duration ranges from one sample (a placeholder) up to 10 s.
    PutReal(records, 2, "Duration per octave", "s", durationPerOctave_, 10.0,
            WaveformParam::kOneSamplePlaceholder, -1.0, kRoleDuration, false);
    return true;
}

bool YLogSweep::SetParams(WaveformParams& records) {
    if (!AdoptRecords(records, 4, [this](WaveformParams& r) { return GetParams(r); })) return false;
    // Each check runs (and corrects) even after an earlier one failed.
    bool ok = ValidateReal(records, 0);
    // Runs after the start has already been clamped, so the range check sees the corrected start.
    ok = ValidateRange(records, 1, 0) && ok;
    ok = ValidateReal(records, 2) && ok;
    // The records keep their corrected values even when the members are left unchanged.
    if (!ok) return false;
    startFrequency_ = records[0].value;
    stopFrequency_ = records[1].value;
    durationPerOctave_ = records[2].value;
    return true;
}

bool YLogSweep::GetAnalysisParams(WaveformParams& records) {
    if (!valid_) return false;
    PutRange(records);
    PutInt(records, 2, "Points per octave", "", pointsPerOctave_, 4096, 1, 1, kRolePoints, true);
    PutInt(records, 3, "Linear scale", "", linearAxis_ ? 1 : 0, 1, 0, 1, kRoleLinear, true);
    return true;
}

bool YLogSweep::SetAnalysisParams(WaveformParams& records) {
    if (!AdoptRecords(records, 4, [this](WaveformParams& r) { return GetAnalysisParams(r); })) return false;
    // The corrected values are stored; the result says whether any was needed.
    bool ok = ValidateReal(records, 0);
    ok = ValidateRange(records, 1, 0) && ok;
    ok = ValidateInt(records, 2) && ok;
    ok = ValidateInt(records, 3) && ok;
    // Unlike SetParams, the members take the values even when a correction was made.
    startFrequency_ = records[0].value;
    stopFrequency_ = records[1].value;
    pointsPerOctave_ = records[2].intValue;
    linearAxis_ = records[3].intValue != 0;
    return ok;
}

bool YLogSweep::Generate() {
    if (!valid_) return false;
    // The sync pulse is switched off on every generation. Resetting generatedOrder_ drops the
    // cached generated peak, because the sweep may have changed.
    syncPulse_ = false;
    generatedOrder_ = -1;
    if (!MakeSweep(samples_, sampleRate_, startFrequency_, stopFrequency_, durationPerOctave_)) {
        // Emptying samples_ makes a later Analyze refuse to run.
        samples_.Resize(0);
        pcm_.clear();
        return false;
    }
    return Render();
}

double YLogSweep::ReferenceLevel() {
    // referenceRate_ starts at 0, so the first call at any valid rate computes the level. A failed
    // computation returns 0 and is not cached.
    if (referenceRate_ == sampleRate_) return referenceLevel_;
    YDoubleVec sweep;
    std::vector<YComplex> spectrum;
    if (!MakeSweep(sweep, sampleRate_, kReferenceStart, kReferenceStop, kReferenceDuration)) return 0.0;
    // For example, 47837 samples at 48 kHz doubles to 95674, which gives k = 17.
    const int k = ReferenceOrderFor(sweep.Size());
    if (!Spectrum(sweep, k, spectrum, false)) return 0.0;
    const double octaves = std::log2(kReferenceStop / kReferenceStart);
    // For the reference sweep, the last term is 10·log10(1) = 0 dB, and the octave term is
    // 10·log10(0.9966) ≈ -0.015 dB.
    const double db = LevelConstantDb(std::lround(sampleRate_)) +
                      ClampedTenLog(octaves * kReferenceDuration) + ClampedTenLog(0.05 * kReferenceStart);
    // Dividing the largest bin by the transform length 2^k removes the transform's gain before the
    // dB constant is applied.
    referenceLevel_ = MaxMagnitude(spectrum) / double(1 << k) * std::pow(10.0, db / 20.0);
    referenceRate_ = sampleRate_;
    return referenceLevel_;
}

bool YLogSweep::Analyze(RecordedChannels recording, ResponseList& responses, int count, std::uint32_t flags) {
    // Cleared first so that a failed analysis never leaves an earlier transfer for GetResult.
    transferKept_ = false;
    ClearResponses(responses);
    // The period is the sweep that was played.
    if (!valid_ || samples_.Empty()) return false;
    const bool both = stereo_ || mode_ == 1;
    YDoubleVec measured, second;
    if (!ExtractPeriods(measured, second, recording, samples_.Size(), count,
                        (flags & kAnalyzeSkipFirst) != 0))
        return false;
    const YDoubleVec& reference = both ? second : samples_;

    // Both periods are as long as the sweep: the transform holds one of them.
    const int k = OrderFor(samples_.Size());
    if (k > 30) return false;
    Spectra& X = transfer_;
    Spectra& Y = reference_;
    // The reference as bins 0..N/2 only, except where it is shown itself.
    // Each period is let go once transformed.
    if (!Spectrum(measured, k, X, true)) return false;
    measured = YDoubleVec();
    if (!Spectrum(reference, k, Y, mode_ == 1)) return false;
    second = YDoubleVec();
    const double f1 = startFrequency_, f2 = stopFrequency_;
    const auto fill = [&](std::span<const YComplex> spectrum, int axis, int magnitude, int phase) {
        return ResponseOnAxis(spectrum, responses[axis].data, responses[magnitude].data,
                              responses[phase].data, f1, f2, pointsPerOctave_, linearAxis_, true);
    };

    if (mode_ == 1) {
        // Mode 1 reports both raw spectra on one shared axis. The second fill writes the same axis
        // again into entry 0.
        responses.resize(5);
        const int tags[] = {ResponseEntry::kFrequency, ResponseEntry::kMagnitude, ResponseEntry::kPhase,
                            ResponseEntry::kMagnitude, ResponseEntry::kPhase};
        for (int i = 0; i < 5; ++i) responses[i].tag = tags[i];
        if (!fill(X, 0, 1, 2) || !fill(Y, 0, 3, 4)) {
            ClearResponses(responses);
            return false;
        }
        return true;
    }

    // The reference is normalised to its largest bin; the level below refers
    // the result back to the generated sweep, so a reference channel that
    // carries the sweep unchanged reads like the one-channel analysis.
    const double referencePeak = MaxMagnitude(Y);
    // In one-channel work the reference is samples_ itself at order k, so its peak is the
    // generated peak and is cached directly.
    if (!both) {
        generatedPeak_ = referencePeak;
        generatedOrder_ = k;
    } else if (generatedOrder_ != k) {
        Spectra G;
        if (!Spectrum(samples_, k, G, false)) return false;
        generatedPeak_ = MaxMagnitude(G);
        generatedOrder_ = k;
    }
    // Zero or NaN peaks would make the scaling below meaningless.
    if (!(referencePeak > 0.0) || !(generatedPeak_ > 0.0)) return false;
    // Both spectra are conjugate symmetric: the upper half of the transfer is
    // the mirror image of the quotient of the lower halves.
    const double scale = 1.0 / referencePeak;
    const std::size_t n = X.size(), half = n / 2;
    // This computes X·referencePeak / Y. For example, a recording identical to the reference gives
    // referencePeak in every bin.
    for (std::size_t j = 0; j <= half; ++j) X[j] /= Y[j] * scale;
    // Bins 0 and N/2 are kept from the division. Bins 1..N/2-1 are mirrored as conjugates.
    for (std::size_t j = 1; j < half; ++j) X[n - j] = Conj(X[j]);
    if (optionFlag_ && stereo_) PhaseRotate(X, false);  // one sample earlier

    YComplexVec compensation;
    const bool compensate = Compensation(k, kCompensationFlags, compensation);
    if (compensate) {
        // A compensation must have one value for every bin of the transfer.
        if (compensation.Size() != int(X.size())) return false;
        for (std::size_t j = 0; j < X.size(); ++j) X[j] /= compensation.Data()[j];
    }

    responses.resize(3);
    responses[0].tag = ResponseEntry::kFrequency;
    responses[1].tag = ResponseEntry::kMagnitude;
    responses[2].tag = ResponseEntry::kPhase;
    const double level = ReferenceLevel();
    if (!fill(X, 0, 1, 2) || !(level > 0.0)) {
        ClearResponses(responses);
        return false;
    }
    // Continuing the identical-channel example in one-channel work, referencePeak equals
    // generatedPeak_, so the magnitude is level·levelLeft_ at every frequency.
    responses[1].data *= level / generatedPeak_ * levelLeft_;
    if (harmonics_ >= 2 && !AppendDistortion(responses)) {
        ClearResponses(responses);
        return false;
    }
    // A compensated transfer is not offered to GetResult.
    transferKept_ = !compensate;
    return true;
}

bool YLogSweep::SetHarmonics(int highest) {
    // Accepts 0 or 2..kMaxHarmonic. A value of 1 is refused.
    if (highest != 0 && (highest < 2 || highest > YSweepHarmonics::kMaxHarmonic)) return false;
    harmonics_ = highest;
    return true;
}

std::string YLogSweep::HarmonicsLeftOutNotice() const {
    if (harmonicsLeftOut_ <= 0) return {};
    return "Harmonics from H" + std::to_string(harmonicsLeftOut_) +
           " on left out: the sweep is too short to separate them (give it a longer 'Duration per octave')";
}

bool YLogSweep::AppendDistortion(ResponseList& responses) {
    // Reset before separating so that a failure reports no harmonics as left out.
    harmonicsLeftOut_ = 0;
    YSweepHarmonics::Result& parts = harmonicSpectra_;
    const YSweepHarmonics::Sweep sweep{sampleRate_, startFrequency_, stopFrequency_, samples_.Size()};
    if (!harmonicParts_.Separate(transfer_, sweep, harmonics_, parts)) return false;
    harmonicsLeftOut_ = parts.firstLeftOut;
    const int kept = int(parts.spectra.size());
    // spectra[0] is the fundamental, so fewer than two entries means no harmonic was separated.
    if (kept < 2) return true;  // nothing separated: no distortion to report
    const int n = responses[0].data.Size();
    // For example, 16 bits gives 100 / 32768 ≈ 0.0031 %. 24 and 32 bits both give 100 / 2^23,
    // because the exponent is clamped.
    const double floor = 100.0 / std::ldexp(1.0, std::clamp(bits_ - 1, 0, 23));
    // 100·sqrt(part / (part + fundamental)), the stepped sine's percent.
    const auto percent = [floor](double part, double fundamental) {
        const double total = part + fundamental;
        // A zero or non-finite total yields 0, which is then raised to the floor.
        const double p = total > 0.0 && std::isfinite(total) ? 100.0 * std::sqrt(part / total) : 0.0;
        return std::max(p, floor);
    };
    static constexpr int kTags[] = {ResponseEntry::kH2, ResponseEntry::kH3, ResponseEntry::kH4,
                                    ResponseEntry::kH5};
    // The THD entry goes right after magnitude and phase, followed by H2 at thd + 1, H3 at thd +
    // 2, and so on.
    const std::size_t thd = responses.size();
    responses.resize(thd + kept);
    responses[thd].tag = ResponseEntry::kThd;
    for (int k = 2; k <= kept; ++k) responses[thd + k - 1].tag = kTags[k - 2];
    for (std::size_t e = thd; e < responses.size(); ++e)
        if (!responses[e].data.Resize(n, false)) return false;
    const YDoubleVec& axis = responses[0].data;  // only now: the list has grown
    for (int i = 0; i < n; ++i) {
        const double f = axis.Data()[i];
        // The fundamental's power is read from the interpolated spectrum at the axis frequency.
        const double fundamental = Norm(SpectrumAt(parts.spectra[0], f, true));
        double all = 0.0;
        for (int k = 2; k <= kept; ++k) {
            // Harmonic k of f was measured only where k·f lies within the sweep.
            const double power =
                k * f <= stopFrequency_ ? Norm(SpectrumAt(parts.spectra[k - 1], k * f, true)) : 0.0;
            // For example, at f = 5 kHz with a 20 kHz stop, H4 (20 kHz) counts but H5 (25 kHz)
            // adds nothing and reads as the floor.
            all += power;
            responses[thd + k - 1].data.Data()[i] = percent(power, fundamental);
        }
        // For example, summed harmonic power 0.01 against a fundamental of 1 gives 100·sqrt(0.01 /
        // 1.01) ≈ 9.95 %.
        responses[thd].data.Data()[i] = percent(all, fundamental);
    }
    return true;
}

bool YLogSweep::GetResult(YComplexVec* out) {
    // Fails on a null pointer, on a transfer that is not kept or empty, or when resizing fails.
    if (!out || !transferKept_ || transfer_.empty() || !out->Resize(int(transfer_.size()), false))
        return false;
    std::copy(transfer_.begin(), transfer_.end(), out->Data());
    return true;
}
