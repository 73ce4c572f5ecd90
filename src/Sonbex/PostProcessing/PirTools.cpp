/*
 * Three independent tools on impulse samples. Clean runs a cascade of first-order low-pass stages
 * over the tail, each lower cutoff starting later. PirExtendLength and ExtendPir work out and
 * apply a new length. ImpulseUndo keeps owned snapshots and restores them newest first.
 */
#include "Sonbex/PostProcessing/PirTools.h"

#include "YLib/YBiquad.h"

#include <cmath>
#include <span>

namespace sonbex::postprocessing {

bool YPIRCleaner::Clean(YDoubleVec& samples, int method, double fs) const {
    const int n = samples.Size();
    if (n == 0 || !(fs > 0.0) || !std::isfinite(fs) || (method != 0 && method != 1)) return false;
    double* x = samples.Data();
    int peak = 0;
    // The first sample of the largest magnitude wins.
    for (int i = 1; i < n; ++i)
        if (std::fabs(x[i]) > std::fabs(x[peak])) peak = i;
    double fc0 = 1000.0;
    long long onset = peak;
    if (method == 1) {
        fc0 = fs / 4.0;
        int first = peak;
        const double threshold = 0.05 * std::fabs(x[peak]);
        for (int i = 0; i < peak; ++i)
            if (std::fabs(x[i]) > threshold) {
                first = i;
                break;
            }
        // Method 1's onset is 20 samples after the first sample above 5 % of the peak.
        onset = first + std::llround(5.0 * 4.0);
    }
    const auto stageStart = [&](double fc) { return onset + std::llround(fs / fc); };
    const long long last = n - 1;
    double fc = fc0;
    while (stageStart(fc) < last && fc > 8.0) fc /= 2.0;
    for (; fc < 1.1 * fc0; fc *= 2.0) {
        const long long start = stageStart(fc);
        if (start >= last) continue;  // nothing left to filter
        YBiquad lowPass;
        // A cutoff the filter cannot set up is skipped; the other stages still run.
        if (!lowPass.Setup(YBiquad::kLowPass1, fs, fc, 0.0, 0.7071067811865476, false)) continue;
        lowPass.FilterBlock(std::span<double>(x + start, static_cast<std::size_t>(n - start)), true);
    }
    return true;
}

std::optional<int> PirExtendLength(int samples, double seconds, double fs) {
    if (!(seconds > 0.0) || !(fs > 0.0)) return std::nullopt;
    const double original = samples / fs;
    // Lengths are compared after rounding to 10 microseconds. Example: 48000 samples at 48000 Hz
    // against 1.000004 s both give 1.0, so nothing changes.
    if (std::round(seconds * 1e5) / 1e5 == std::round(original * 1e5) / 1e5) return std::nullopt;
    const double m = std::round(seconds * fs);
    // 2^30 samples or more are refused, which also catches an infinite product.
    if (!(m < 1 << 30)) return std::nullopt;
    return std::max(2, static_cast<int>(m));
}

PirExtendStatus ExtendPir(YDoubleVec& samples, double seconds, double fill, double fs) {
    if (!(seconds > 0.0)) return PirExtendStatus::NotPositive;
    if (!(fs > 0.0)) return PirExtendStatus::Failed;
    const auto m = PirExtendLength(samples.Size(), seconds, fs);
    // Both "same length" and "too long" arrive here as no value, so the product is checked again
    // to tell them apart.
    if (!m)
        return std::round(seconds * fs) < double(1 << 30) ? PirExtendStatus::Unchanged
                                                          : PirExtendStatus::Failed;
    const int old = samples.Size();
    YDoubleVec r;
    if (!r.Resize(*m, false)) return PirExtendStatus::Failed;
    for (int i = 0; i < *m; ++i) r.Data()[i] = i < old ? samples.Data()[i] : fill;
    // The samples are replaced only after the new buffer is complete.
    samples = std::move(r);
    return PirExtendStatus::Changed;
}

void ImpulseUndo::Push(const YDoubleVec& samples, bool modified) {
    auto snap = std::make_unique<Snapshot>();
    snap->samples = samples;
    snap->modified = modified;
    stack_.push_back(std::move(snap));
}

bool ImpulseUndo::Undo(YDoubleVec& samples, bool& modified) {
    if (stack_.empty()) return false;
    // Ownership moves out of the stack before popping, so the snapshot outlives the pop.
    std::unique_ptr<Snapshot> snap = std::move(stack_.back());
    stack_.pop_back();
    samples = std::move(snap->samples);
    modified = snap->modified;
    return true;
}

}  // namespace sonbex::postprocessing
