#include "Sonbex/Measurement/CalibrationLinearity.h"

#include "Platform/AtomicFile.h"
#include "Platform/IPrompt.h"
#include "Waveform/YWaveformModules.h"
#include "YLib/YDoubleVec.h"
#include "YLib/YFft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace sonbex::measurement {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kVersion = 1;
constexpr int kMaxBins = 1 << 24;
constexpr int kTimeModule = 2001;   // white MLS
constexpr int kSweepModule = 1003;  // log sine sweep
constexpr int kTimeOrder = 16;
constexpr double kStageAmplitude = 0.5;
constexpr double kDirectPath = 0.003;

template <class T>
void Put(std::string& s, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    s.append(b, sizeof(T));
}
template <class T>
T Get(std::string_view s, std::size_t at) {
    T v;
    std::memcpy(&v, s.data() + at, sizeof(T));
    return v;
}

bool IsPowerOfTwo(long n) { return n >= 8 && (n & (n - 1)) == 0; }

double Magnitude(const YComplex& z) { return std::hypot(z.re, z.im); }

bool ReadSmall(const fs::path& p, std::string& bytes) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec || size > std::uintmax_t(kMaxBins) * 8 + 64) return false;
    std::ifstream in(p, std::ios::binary);
    bytes.assign(std::size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(size));
    return bool(in);
}

std::shared_ptr<const LinearitySpectrum> Load(const fs::path& p) {
    std::string bytes;
    auto s = std::make_shared<LinearitySpectrum>();
    if (!ReadSmall(p, bytes) || !DecodeLinearity(bytes, *s)) return nullptr;
    return s;
}

// The magnitude at the reference frequency min(rate / 8, 1000 Hz); 0 when
// there is none.
double ReferenceMagnitude(const LinearitySpectrum& s) {
    const double ref = std::min(s.sampleRate / 8.0, 1000.0);
    const int bin = int(std::lround(ref / s.sampleRate * s.bins));
    if (bin <= 0 || bin >= int(s.half.size())) return 0.0;
    return Magnitude(s.half[std::size_t(bin)]);
}

// Normalises to a magnitude of 1 at the reference frequency.
bool Normalise(LinearitySpectrum& s) {
    const double m = ReferenceMagnitude(s);
    if (!(m > 0) || !std::isfinite(m)) return false;
    for (YComplex& z : s.half) {
        z.re /= m;
        z.im /= m;
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) return false;
    }
    return true;
}

// A correction must never lift a frequency without bound: where the card's
// response falls to zero (a DC-blocking input at 0 Hz, an anti-alias filter
// at half the rate) dividing by it would make a correction that rings far
// longer than the shorter transforms hold. A faint direct path (-60 dB of the
// reference level, at the response's main peak and with its sign) is added
// to the response: it keeps the correction minimum phase (the zeros move
// just inside the unit circle, so its inverse decays within a few hundred
// samples) and changes the band by less than 0.01 dB and 0.06 degrees.
bool AddDirectPath(LinearitySpectrum& s) {
    const int n = s.bins;
    YComplexVec full;
    if (!full.Resize(n, false)) return false;
    for (int i = 0; i <= n / 2; ++i) {
        full[i] = s.half[std::size_t(i)];
        if (i > 0 && i < n / 2) full[n - i] = {s.half[std::size_t(i)].re, -s.half[std::size_t(i)].im};
    }
    if (!YFft().InverseTransform(full)) return false;
    int peak = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(full[i].re) > std::abs(full[peak].re)) peak = i;
    const double amount = kDirectPath * ReferenceMagnitude(s) * (full[peak].re < 0 ? -1.0 : 1.0);
    for (int k = 0; k <= n / 2; ++k) {
        const double w = -2.0 * std::numbers::pi * double(k) * double(peak) / double(n);
        s.half[std::size_t(k)].re += amount * std::cos(w);
        s.half[std::size_t(k)].im += amount * std::sin(w);
    }
    s.half.front().im = 0.0;
    s.half.back().im = 0.0;
    return true;
}

// Restores the module's parameters when the stage ends.
struct KeepParams {
    IWaveform& m;
    WaveformParams params, analysis;
    explicit KeepParams(IWaveform& w) : m(w) {
        m.GetParams(params);
        m.GetAnalysisParams(analysis);
    }
    ~KeepParams() {
        m.SetParams(params);
        if (!analysis.empty()) m.SetAnalysisParams(analysis);
    }
};

}  // namespace

std::string EncodeLinearity(const LinearitySpectrum& s) {
    std::string b = "SXLC";
    Put<std::uint32_t>(b, kVersion);
    Put<double>(b, s.sampleRate);
    Put<std::uint32_t>(b, std::uint32_t(s.bins));
    for (const YComplex& z : s.half) {
        Put<double>(b, z.re);
        Put<double>(b, z.im);
    }
    return b;
}

bool DecodeLinearity(std::string_view b, LinearitySpectrum& out) {
    if (b.size() < 20 || b.substr(0, 4) != "SXLC" || Get<std::uint32_t>(b, 4) != kVersion) return false;
    const double rate = Get<double>(b, 8);
    const std::uint32_t n = Get<std::uint32_t>(b, 16);
    if (!(rate > 0) || !std::isfinite(rate) || n > std::uint32_t(kMaxBins) || !IsPowerOfTwo(long(n)))
        return false;
    const std::size_t count = n / 2 + 1;
    if ((b.size() - 20) / 16 < count) return false;
    LinearitySpectrum s;
    s.sampleRate = rate;
    s.bins = int(n);
    s.half.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        s.half[i] = {Get<double>(b, 20 + 16 * i), Get<double>(b, 28 + 16 * i)};
        if (!std::isfinite(s.half[i].re) || !std::isfinite(s.half[i].im)) return false;
    }
    out = std::move(s);
    return true;
}

bool ResampleLinearity(const LinearitySpectrum& s, int order, YComplexVec& out) {
    if (order < 3 || order > 24 || s.bins < 8 || int(s.half.size()) != s.bins / 2 + 1) return false;
    const int m = 1 << order;
    if (!out.Resize(m, false)) return false;
    YComplex* o = out.Data();
    const int top = s.bins / 2;
    for (int i = 0; i <= m / 2; ++i) {
        YComplex z;
        if (m == s.bins) {
            z = s.half[std::size_t(i)];
        } else {
            const double x = double(i) * s.bins / m;
            const int a = std::min(int(x), top);
            const double t = x - a;
            const YComplex z0 = s.half[std::size_t(a)];
            if (a >= top || t == 0.0) {
                z = z0;
            } else {
                const YComplex z1 = s.half[std::size_t(a + 1)];
                const double m0 = Magnitude(z0), m1 = Magnitude(z1);
                const double p0 = std::atan2(z0.im, z0.re);
                // The phase step to the next bin (within +-pi).
                const double dp = std::atan2(z1.im * z0.re - z1.re * z0.im, z1.re * z0.re + z1.im * z0.im);
                const double mag = m0 + t * (m1 - m0), ph = p0 + t * dp;
                z = {mag * std::cos(ph), mag * std::sin(ph)};
            }
        }
        o[i] = z;
        if (i > 0 && i < m / 2) o[m - i] = {z.re, -z.im};
    }
    // The Nyquist bin of a real signal is real.
    o[m / 2].im = 0.0;
    o[0].im = 0.0;
    return true;
}

std::string LinearityFileName(const MeasConfig& c, bool timeDomain) {
    return "LC_" + std::to_string(c.U16(off::kOutDevice)) + "_" + std::to_string(c.U16(off::kInDevice)) +
           "_" + std::to_string(c.U16(off::kMixerInputLine)) + "_" +
           std::to_string(std::lround(c.SampleRate())) + "_" + std::to_string(c.Bits()) + "_" +
           std::to_string(c.HardwareFlags() & 0xF) + "_" + (timeDomain ? "t" : "f") + ".lcl";
}

namespace {

fs::path WithSuffix(fs::path p, const char* suffix) {
    p += suffix;
    return p;
}

// A copy of `target` that survives its replacement: a second link to the same
// file where the file system allows it, else a copy.
bool KeepAside(const fs::path& target, const fs::path& aside) {
    std::error_code ec;
    fs::remove(aside, ec);
    fs::create_hard_link(target, aside, ec);
    if (!ec) return true;
    return fs::copy_file(target, aside, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

bool CommitPair(const fs::path& first, std::string_view firstBytes, const fs::path& second,
                std::string_view secondBytes, std::string& error) {
    const fs::path firstNew = WithSuffix(first, ".new"), secondNew = WithSuffix(second, ".new");
    const fs::path firstOld = WithSuffix(first, ".old");
    std::error_code ec;
    const auto cleanUp = [&] {
        std::error_code ignored;
        fs::remove(firstNew, ignored);
        fs::remove(secondNew, ignored);
    };
    // Both new files are complete on disk before either target changes.
    if (!platform::WriteFileAtomically(firstNew, firstBytes, {}, &error) ||
        !platform::WriteFileAtomically(secondNew, secondBytes, {}, &error)) {
        cleanUp();
        return false;
    }
    // The old first file is kept until the second is in place, so that it can
    // be put back: a new first file must never pair with an old second one.
    const bool hadFirst = fs::is_regular_file(first, ec);
    if (hadFirst && !KeepAside(first, firstOld)) {
        error = "cannot keep a copy of " + first.string();
        cleanUp();
        return false;
    }
    fs::rename(firstNew, first, ec);
    if (ec) {
        error = "cannot replace " + first.string() + ": " + ec.message();
        cleanUp();
        if (hadFirst) fs::remove(firstOld, ec);
        return false;
    }
    fs::rename(secondNew, second, ec);
    if (ec) {
        error = "cannot replace " + second.string() + ": " + ec.message();
        cleanUp();
        std::error_code undo;
        if (hadFirst)
            fs::rename(firstOld, first, undo);
        else
            fs::remove(first, undo);
        // Should even that fail, the unpaired new file must not stay in use;
        // the old one is left beside it as ".old".
        if (undo) fs::remove(first, undo);
        return false;
    }
    if (hadFirst) fs::remove(firstOld, ec);
    return true;
}

YCalibrate::YCalibrate(fs::path folder) : folder_(std::move(folder)), state_(std::make_shared<State>()) {}

fs::path YCalibrate::FilePath(const MeasConfig& config, bool timeDomain) const {
    return folder_ / LinearityFileName(config, timeDomain);
}

bool YCalibrate::Exists(const MeasConfig& config, bool timeDomain) const {
    std::error_code ec;
    return fs::is_regular_file(FilePath(config, timeDomain), ec);
}

void YCalibrate::Configure(const MeasConfig& config) {
    auto s = std::make_shared<State>();
    s->suspended = std::atomic_load(&state_)->suspended;
    if (config.Has(kHwLinearityCal)) {
        s->time = Load(FilePath(config, true));
        s->freq = Load(FilePath(config, false));
    }
    std::atomic_store(&state_, std::shared_ptr<const State>(std::move(s)));
}

void YCalibrate::Suspend(bool on) {
    auto s = std::make_shared<State>(*std::atomic_load(&state_));
    s->suspended = on;
    std::atomic_store(&state_, std::shared_ptr<const State>(std::move(s)));
}

bool YCalibrate::CompensationSpectrum(int order, int flags, YComplexVec& out) {
    const auto s = std::atomic_load(&state_);
    if (s->suspended) return false;
    const auto& spectrum = flags == 1 ? s->time : s->freq;
    return spectrum && ResampleLinearity(*spectrum, order, out);
}

bool YCalibrate::MeasureStage(ICalibrationRunner& runner, YWaveformModules& modules, const MeasConfig& config,
                              bool timeDomain, LinearitySpectrum& out, std::string& error) {
    const double rate = config.SampleRate();
    IWaveform* m = modules.Find(timeDomain ? kTimeModule : kSweepModule);
    // Played 6 dB below full scale, so that the overshoot of the card's own
    // filters on a noise-like stimulus cannot reach the clipping level.
    if (!m || !m->SetFormat(rate, 2, 2, config.Bits(), 1, kStageAmplitude, kStageAmplitude)) {
        error = "the stimulus module is not available at this format";
        return false;
    }
    KeepParams keep(*m);
    CalibrationCard card = CalibrationCardOf(config);
    card.sampleRate = rate;
    card.averages = 2;
    card.record.Set(kHwLinearityCal, false);  // the card is measured uncorrected
    m->SetMode(0);
    LinearitySpectrum s;
    s.sampleRate = rate;
    ResponseList responses;
    if (timeDomain) {
        WaveformParams p = keep.params;
        if (p.empty()) return false;
        p[0].intValue = kTimeOrder;
        m->SetParams(p);
        if (!runner.Measure(*m, card, responses, error)) return false;
        const YDoubleVec& ir = responses[0].data;
        s.bins = 1 << kTimeOrder;
        if (ir.Size() <= 0 || ir.Size() > s.bins) {
            error = "the time-domain response has an unexpected length";
            return false;
        }
        YDoubleVec padded;
        YComplexVec x;
        if (!padded.Resize(s.bins, true)) return false;
        std::copy(ir.begin(), ir.end(), padded.begin());
        if (!YFft().TransformReal(padded, x) || x.Size() != s.bins) return false;
        s.half.assign(x.Data(), x.Data() + s.bins / 2 + 1);
    } else {
        const double stop = std::round(0.49896 * rate);
        WaveformParams p = keep.params, a = keep.analysis;
        if (p.size() < 3 || a.size() < 2) return false;
        p[0].value = std::min(p[0].value, 10.0);
        p[1].value = stop;
        a[0].value = p[0].value;
        a[1].value = stop;
        m->SetParams(p);
        m->SetAnalysisParams(a);
        if (!runner.Measure(*m, card, responses, error)) return false;
        YComplexVec x;
        if (!m->GetResult(&x) || !IsPowerOfTwo(x.Size())) {
            error = "the sweep gave no transfer spectrum";
            return false;
        }
        s.bins = x.Size();
        s.half.assign(x.Data(), x.Data() + s.bins / 2 + 1);
    }
    if (!AddDirectPath(s) || !Normalise(s)) {
        error = "the loop-back response is silent at the reference frequency";
        return false;
    }
    out = std::move(s);
    return true;
}

YCalibrate::Outcome YCalibrate::Run(ICalibrationRunner& runner, YWaveformModules& modules,
                                    const MeasConfig& config, platform::IPrompt& prompt,
                                    const std::function<void(const std::string&)>& status) {
    using platform::PromptAnswer;
    using platform::PromptButtons;
    using platform::PromptIcon;
    const auto say = [&](const char* text) {
        if (status) status(text);
    };
    if (prompt.Show(kLinearityConnect, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return Outcome::Refused;
    // The card is measured as it is, without a correction of its own.
    Suspend(true);
    LinearitySpectrum time, freq;
    std::string error;
    say("Performing Time-Domain measurement...");
    bool ok = MeasureStage(runner, modules, config, true, time, error);
    if (ok) {
        say("Analyzing Time-Domain measurement...");
        say("Performing Frequency-Domain measurement...");
        ok = MeasureStage(runner, modules, config, false, freq, error);
        if (ok) say("Analyzing Frequency-Domain measurement...");
    }
    Suspend(false);
    say("Idle...");
    lastError_ = error;
    if (!ok) {
        prompt.Show(kLinearityFailed, PromptIcon::Error);
        return Outcome::Failed;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!CommitPair(FilePath(config, true), EncodeLinearity(time), FilePath(config, false),
                    EncodeLinearity(freq), lastError_)) {
        prompt.Show(kLinearitySaveFailed, PromptIcon::Error);
        return Outcome::SaveFailed;
    }
    Configure(config);
    prompt.Show(kLinearitySuccess, PromptIcon::Information);
    return Outcome::Done;
}

}  // namespace sonbex::measurement
