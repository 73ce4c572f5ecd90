/*
 * Builds a cumulative spectral decay from an impulse response. CsdSettings keeps the user's
 * choices in the settings store, and CsdParamsFor combines them with the impulse's settings block
 * into limited CsdParams. SliceWindows turns those into one window per slice. Compute runs
 * AnalyseSlice for every window on a small thread pool, and MakeCsdDocument wraps the slices with
 * the impulse's header and a settings block rewritten to match. The byte offsets below are shared
 * by the reader (CsdParamsFor) and the writer (CsdSettingsBlock), so both must use the same record
 * layout.
 */
#include "Sonbex/PostProcessing/CalcCSD.h"

#include "Platform/YRegistry.h"
#include "YLib/YComplexDomain.h"
#include "YLib/YComplexVec.h"
#include "YLib/YFft.h"
#include "YLib/YFreqVec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace sonbex::postprocessing {

namespace {

using curves::CsdSlice;
using curves::SettingsBlock;

// Fields of the settings record the computation reads and writes.
constexpr std::size_t kState = 4;              // u32, bits 0 and 1 cleared in a CSD's settings
constexpr std::size_t kStart = 896;            // f64, Hz
constexpr std::size_t kStop = 904;             // f64, Hz
constexpr std::size_t kPointsPerOctave = 912;  // i32
constexpr std::size_t kAnalyzerFlags = 2008;   // u32: bit 0 half window, bit 2 add delay
constexpr std::size_t kTimeWindow = 2560;      // f64, s
constexpr std::size_t kStartMode = 2568;       // i16, 3 = Manual
constexpr std::size_t kStartOffset = 2576;     // f64, s
constexpr std::size_t kFftExponent = 2584;     // i16
constexpr std::size_t kWindowType = 2586;      // i16
constexpr std::size_t kExtensionBegin = 2720;  // .. 2847: zero in a computation's settings
constexpr std::size_t kExtensionEnd = 2848;

constexpr const char* kSection = "CSD";
// Caps the pool even when Options asks for more threads.
constexpr int kMaxThreads = 8;

double RoundHalfAway(double v) { return std::round(v); }

// Smallest power of two not below n, at least 2 and at most 2^30. For example, 1001 gives 1024 and
// 0 gives 2.
int PowerOfTwoAtLeast(long long n) {
    int size = 2;
    while (size < n && size < (1 << 30)) size <<= 1;
    return size;
}

// Converts a linear magnitude to dB, clamped to ±760 dB. Zero, negative, NaN and anything below
// 1e-38 all give -760 dB.
double LevelDb(double magnitude) {
    double l;
    if (!(magnitude > 0.0) || magnitude < 1e-38)
        l = -38.0;
    else if (magnitude > 1e38)
        l = 38.0;
    else
        l = std::log10(magnitude);
    // Rounds the level to 1e-8 dB, so tiny floating-point differences between runs do not show.
    return std::round(20.0 * l * 1e8) / 1e8;
}

}  // namespace

// Because only a strictly closer count replaces the current best, the earlier (lower) count wins
// ties. For example, 120 gives 100 and 75 gives 50.
int NearestCsdCurveCount(int n) {
    int best = kCsdCurveCounts[0];
    for (int c : kCsdCurveCounts)
        if (std::abs(c - n) < std::abs(best - n)) best = c;
    return best;
}

CsdSettings CsdSettings::Load(platform::SettingsStore& store) {
    CsdSettings s;
    platform::YRegistry reg(store);
    // If the section cannot be opened, every field keeps its default.
    if (!reg.Open(platform::SettingsSection(kSection), false)) return s;
    std::int32_t type = 0;
    if (reg.ReadInt("CSD Type", type) && (type == 0 || type == 1)) s.type = static_cast<CsdType>(type);
    std::int32_t curves = 0;
    if (reg.ReadInt("Number of curves", curves)) s.curves = NearestCsdCurveCount(curves);
    double ms = 0.0;
    // The store holds milliseconds; 3 ms becomes 0.003 s.
    if (reg.ReadDouble("CSD Length", ms) && std::isfinite(ms) && ms > 0.0) s.length = ms / 1000.0;
    return s;
}

bool CsdSettings::Save(platform::SettingsStore& store) const {
    platform::YRegistry reg(store);
    if (!reg.Open(platform::SettingsSection(kSection), true)) return false;
    // Every write is attempted even after an earlier one fails, and Close runs regardless; the
    // result is false if any step failed.
    bool ok = reg.WriteInt("CSD Type", static_cast<int>(type));
    ok = reg.WriteInt("Number of curves", curves) && ok;
    ok = reg.WriteDouble("CSD Length", length * 1000.0) && ok;
    return reg.Close() && ok;
}

// At 48000 Hz: 0.49896 × 48000 = 23950.08, which rounds to 23950 Hz.
double CsdStopLimit(double sampleRate) { return RoundHalfAway(0.49896 * sampleRate); }

std::optional<CsdParams> CsdParamsFor(const SettingsBlock& settings, int impulseLength,
                                      const CsdSettings& csd) {
    CsdParams p;
    p.sampleRate = settings.SampleRate();
    if (!(p.sampleRate > 0.0) || !std::isfinite(p.sampleRate) || impulseLength <= 0) return std::nullopt;
    const double duration = impulseLength / p.sampleRate;
    double offset = settings.Double(kStartOffset);
    if (!std::isfinite(offset) || offset < 0.0) offset = 0.0;
    // With 4800 samples at 48000 Hz the duration is 0.1 s, so an offset above 0.099 s becomes
    // 0.099 s. This always leaves some response after the start.
    p.startOffset = std::min(offset, 0.99 * duration);
    double tw = settings.Double(kTimeWindow);
    if (!std::isfinite(tw) || tw <= 0.0) tw = duration;
    // The window never runs past the end of the response. A missing or non-positive stored window
    // takes the whole remaining duration.
    p.timeWindow = std::min(tw, duration - p.startOffset);
    p.length =
        (std::isfinite(csd.length) && csd.length > 0.0) ? std::min(csd.length, p.timeWindow) : p.timeWindow;
    p.curves = NearestCsdCurveCount(csd.curves);
    p.type = csd.type;
    // std::min passes a NaN stored stop frequency through unchanged; the finiteness check on the
    // next line then replaces it with the limit.
    p.stopFrequency = std::min(settings.Double(kStop), CsdStopLimit(p.sampleRate));
    if (!std::isfinite(p.stopFrequency) || p.stopFrequency <= 0.0)
        p.stopFrequency = CsdStopLimit(p.sampleRate);
    p.startFrequency = settings.Double(kStart);
    if (!std::isfinite(p.startFrequency) || p.startFrequency <= 0.0 || p.startFrequency >= p.stopFrequency)
        p.startFrequency = p.stopFrequency * 0.5;
    p.pointsPerOctave = std::clamp(settings.I32(kPointsPerOctave), 1, 4096);
    // The stored field is read as a signed 16-bit value, so 0xFFFF becomes -1 and then clamps to
    // 0.
    p.windowType = std::clamp<int>(static_cast<std::int16_t>(settings.U16(kWindowType)), 0, 6);
    p.halfWindow = (settings.U32(kAnalyzerFlags) & 1u) != 0 && p.windowType != 0;
    // The exponent is not limited here; AnalyseSlice caps it at 30 and treats any value below 1 as
    // automatic.
    p.fftExponent = static_cast<std::int16_t>(settings.U16(kFftExponent));
    return p;
}

// Every slice is derived from the first window and Step(). For example, a length of 0.003 s over
// 50 curves gives a 60 µs step.
std::vector<CalcCSD::SliceWindow> CalcCSD::SliceWindows(const CsdParams& params) {
    std::vector<SliceWindow> windows;
    if (params.curves <= 0) return windows;
    windows.reserve(params.curves);
    const double step = params.Step();
    if (params.type == CsdType::Shrinking) {
        double start = params.startOffset, tw = params.timeWindow;
        for (int k = 0; k < params.curves; ++k) {
            // Shrinking: slice k starts k steps later and is k steps shorter, so all slices end
            // together. With a 5 ms window and a 60 µs step, slice 49 is 2.06 ms long.
            windows.push_back({start, tw, 0});
            start += step;
            tw -= step;
        }
    } else {
        double t = params.startOffset;
        int zeroed = 0;
        for (int k = 0; k < params.curves; ++k) {
            windows.push_back({params.startOffset, params.timeWindow, zeroed});
            t += step;
            // Constant: zeroedSamples is an absolute sample index, not a count from the window
            // start. For slice k it is round((startOffset + k·step)·fs); at 48000 Hz with offset
            // 0, slice 1 zeroes round(2.88) = 3 samples.
            zeroed = static_cast<int>(RoundHalfAway(t * params.sampleRate));
        }
    }
    return windows;
}

bool CalcCSD::AnalyseSlice(const YDoubleVec& pir, const CsdParams& params, const SliceWindow& window,
                           const YDoubleVec& axis, YDoubleVec& level) {
    const double fs = params.sampleRate;
    const int length = pir.Size();
    if (!(fs > 0.0) || length <= 0 || axis.Empty()) return false;
    // Index of the window's first sample within the response.
    const long long s = static_cast<long long>(RoundHalfAway(window.startOffset * fs));
    // The response from the window start, in a vector as long as the response
    // rounded up to a power of two, then cut or padded to the transform size.
    const int copySize = PowerOfTwoAtLeast(static_cast<long long>(length) + 1);
    const double w = RoundHalfAway(window.timeWindow * fs);
    if (!(w >= 1.0)) return false;
    const int W = static_cast<int>(std::min<double>(w, copySize));
    // The exponent starts at the stored one (capped at 30) or at 10, then grows until the
    // transform holds at least four window lengths. For example, fs 48000 with a 5 ms window gives
    // W = 240 and 4W = 960, so e stays 10.
    int e = params.fftExponent > 0 ? std::min(params.fftExponent, 30) : 10;
    while ((1LL << e) < 4LL * W && e < 30) ++e;
    if (params.fftExponent <= 0)
        while (fs / double(1LL << e) > params.startFrequency && e < 30) ++e;
    const int n = 1 << e;

    YDoubleVec x;
    if (!x.Resize(n, true)) return false;
    const int take = std::min(n, copySize);
    double p1 = 0.0;
    for (int i = 0; i < take; ++i) {
        const long long j = s + i;
        // Samples before the response, past its end, or below the zeroed index stay zero from the
        // zero-filled Resize.
        if (j < 0 || j >= length || j < window.zeroedSamples) continue;
        x.Data()[i] = pir.Data()[j];
        p1 = std::max(p1, std::abs(x.Data()[i]));
    }
    YFft fft;
    fft.ApplyWindowReal(x, W, params.windowType, params.halfWindow, 0);
    // A half window changes the peak, so the windowed data is rescaled to the unwindowed peak p1.
    // This keeps half-windowed slices on the same level scale.
    if (params.halfWindow) {
        double p2 = 0.0;
        for (double v : x) p2 = std::max(p2, std::abs(v));
        if (p2 > 0.0 && p1 != p2) x *= p1 / p2;
    }
    YComplexVec spectrum;
    if (!fft.TransformReal(x, spectrum)) return false;
    if (!level.Resize(axis.Size(), false)) return false;
    YComplexDomain domain;
    for (int i = 0; i < axis.Size(); ++i)
        level.Data()[i] = LevelDb(domain.MagPhaseAt(spectrum, axis.Data()[i], fs, true, false).magnitude);
    return true;
}

CalcCSD::Status CalcCSD::Compute(const YDoubleVec& pir, const CsdParams& params,
                                 std::vector<CsdSlice>& slices, const Options& options) {
    if (!(params.sampleRate > 0.0) || pir.Empty() || params.curves < 1 || !(params.startFrequency > 0.0) ||
        !(params.startFrequency < params.stopFrequency))
        return Status::BadInput;
    YFreqVec axis;
    if (!axis.Create(params.startFrequency, params.stopFrequency, params.pointsPerOctave, false, false) ||
        axis.Empty())
        return Status::BadInput;
    const std::vector<SliceWindow> windows = SliceWindows(params);
    const int total = static_cast<int>(windows.size());
    std::vector<CsdSlice> out(total);

    // Threads claim slice indices from `next`, and each writes only its own out[k], so the slices
    // need no lock. Only the progress counter and callback are serialised by the mutex.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex progressMutex;
    int done = 0;
    auto cancelled = [&options] { return options.cancel && options.cancel->load(); };
    auto work = [&] {
        for (;;) {
            // Failure in any thread or cancellation stops all threads before they claim further
            // slices.
            if (failed.load() || cancelled()) return;
            const int k = next.fetch_add(1);
            if (k >= total) return;
            const SliceWindow win = windows[k];  // this slice's own parameters
            CsdSlice& slice = out[k];
            bool ok;
            if (params.type == CsdType::Shrinking) {
                // A shrinking slice keeps only axis frequencies at or above 1/window. A 2.06 ms
                // window starts near 485 Hz. The last axis point is always kept, so the slice is
                // never empty.
                const double fLow = win.timeWindow > 0.0 ? 1.0 / win.timeWindow : axis[axis.Size() - 1];
                int first = 0;
                while (first < axis.Size() - 1 && axis.Data()[first] < fLow) ++first;
                ok = slice.frequency.Resize(axis.Size() - first, false);
                if (ok) std::copy(axis.begin() + first, axis.end(), slice.frequency.begin());
            } else {
                ok = slice.frequency.CopyFrom(axis);
            }
            ok = ok && AnalyseSlice(pir, params, win, slice.frequency, slice.level);
            if (!ok) {
                failed.store(true);
                return;
            }
            if (options.progress) {
                std::lock_guard lock(progressMutex);
                options.progress(++done, total);
            }
        }
    };
    int threads = options.threads > 0 ? options.threads
                                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // total is at least 1 because curves < 1 was rejected, so the clamp range is valid.
    threads = std::clamp(threads, 1, std::min(kMaxThreads, total));
    {
        // The calling thread does its share too. Leaving the block joins every jthread before
        // `failed` and `out` are read.
        std::vector<std::jthread> pool;
        pool.reserve(threads - 1);
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
    }
    if (failed.load()) return Status::BadInput;
    if (cancelled()) return Status::Cancelled;
    // `slices` is touched only here, so a failed or cancelled run leaves the caller's vector as it
    // was.
    slices = std::move(out);
    return Status::Ok;
}

namespace {

// Copies the impulse's settings and rewrites the fields the computation used: it zeroes the
// extension area, sets the window type and start mode 3, clears the add-delay bit, sets or clears
// bit 0 from halfWindow, clears state bits 0 and 1, and stores the window start, window length,
// axis range and points per octave.
curves::SettingsBlock CsdSettingsBlock(const curves::SettingsBlock& source, const CsdParams& p) {
    SettingsBlock b = source;
    std::fill(b.bytes().begin() + kExtensionBegin, b.bytes().begin() + kExtensionEnd, std::uint8_t{0});
    b.SetU16(kWindowType, static_cast<std::uint16_t>(p.windowType));
    b.SetU16(kStartMode, 3);
    std::uint32_t flags = b.U32(kAnalyzerFlags) & ~0x4u;
    flags = p.halfWindow ? (flags | 1u) : (flags & ~1u);
    b.SetU32(kAnalyzerFlags, flags);
    b.SetU32(kState, b.U32(kState) & ~0x3u);
    b.SetDouble(kStartOffset, p.startOffset);
    b.SetDouble(kTimeWindow, p.timeWindow);
    b.SetDouble(kStart, p.startFrequency);
    b.SetDouble(kStop, p.stopFrequency);
    b.SetU32(kPointsPerOctave, static_cast<std::uint32_t>(p.pointsPerOctave));
    return b;
}

}  // namespace

std::optional<curves::CsdSet> MakeCsdDocument(const curves::ImpulseRecord& impulse, const CsdParams& params,
                                              std::string* error, const CalcCSD::Options& options) {
    auto fail = [error](const char* message) -> std::optional<curves::CsdSet> {
        if (error) *error = message;
        return std::nullopt;
    };
    // This is checked before computing so the user gets the specific message instead of the
    // generic failure.
    if (!(params.startFrequency < params.stopFrequency)) return fail(kCsdStartNotBelowStop);
    curves::CsdSet set;
    switch (CalcCSD::Compute(impulse.samples, params, set.slices, options)) {
        case CalcCSD::Status::Ok:
            break;
        case CalcCSD::Status::Cancelled:
            // Cancellation returns empty with an empty error, which lets a caller tell it apart
            // from a failure.
            if (error) error->clear();
            return std::nullopt;
        case CalcCSD::Status::BadInput:
            return fail(kCsdFailed);
    }
    set.header.acquired = impulse.header.acquired;
    set.header.title = impulse.header.title;
    set.header.settings = CsdSettingsBlock(impulse.header.settings, params);
    set.parameter = params.length;
    return set;
}

std::optional<curves::CsdSet> MakeCsdDocument(const curves::ImpulseRecord& impulse, const CsdSettings& csd,
                                              std::string* error, const CalcCSD::Options& options) {
    // Limits the settings first; an impulse that cannot be analysed reports the generic failure.
    const auto params = CsdParamsFor(impulse.header.settings, impulse.samples.Size(), csd);
    if (!params) {
        if (error) *error = kCsdFailed;
        return std::nullopt;
    }
    return MakeCsdDocument(impulse, *params, error, options);
}

}  // namespace sonbex::postprocessing
