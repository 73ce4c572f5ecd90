/*
 * Derives an unknown microphone's response by comparing it with a reference microphone whose
 * response is known. LoadReference or UseReference must run first: they clean the reference
 * points, check them against the sample rate and remember the point nearest 1 kHz. Go then
 * measures the reference and the unknown in turn with the same sweep, restores the module's
 * parameters, and passes both results to Derive. Derive resamples both onto the reference's
 * frequency axis and stores the derived response, which Save writes out; Go offers to save an
 * unsaved result before measuring again.
 */
#include "Sonbex/Measurement/CalibrationMic.h"

#include "Platform/IPrompt.h"
#include "Platform/NumberText.h"
#include "Sonbex/Measurement/MicFiles.h"
#include "Waveform/YWaveformModules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sonbex::measurement {

namespace {

constexpr int kSweepModule = 1003;
constexpr double kDegPerRad = 57.29577951308232;

// Linear interpolation in log frequency of magnitude (dB) and unwrapped
// phase; held beyond the ends.
void Resample(const YMicCalibrator::Measurement& m, const std::vector<double>& axis, std::vector<double>& db,
              std::vector<double>& phase) {
    const std::size_t n = m.frequency.size();
    std::vector<double> unwrapped(m.phase);
    // Each phase step is brought within +-pi by removing whole turns, so a jump of 5.9 rad becomes
    // 5.9 - 2 pi, about -0.38 rad, and interpolation never runs the long way round.
    for (std::size_t i = 1; i < n; ++i) {
        double d = unwrapped[i] - unwrapped[i - 1];
        d -= 2 * std::numbers::pi * std::round(d / (2 * std::numbers::pi));
        unwrapped[i] = unwrapped[i - 1] + d;
    }
    db.assign(axis.size(), 0.0);
    phase.assign(axis.size(), 0.0);
    for (std::size_t k = 0; k < axis.size(); ++k) {
        const double f = axis[k];
        const auto it = std::lower_bound(m.frequency.begin(), m.frequency.end(), f);
        std::size_t j = std::size_t(it - m.frequency.begin());
        double mag, ph;
        // lower_bound gives j == 0 at or below the first point and j == n above the last; both
        // hold the nearest end value.
        if (j == 0 || j >= n) {
            j = std::min(j, n - 1);
            mag = m.magnitude[j];
            ph = unwrapped[j];
        } else {
            const double f0 = m.frequency[j - 1], f1 = m.frequency[j];
            // The fraction is taken in log frequency: between 1000 and 2000 Hz, 1414 Hz gives t of
            // about 0.5.
            const double t = std::log(f / f0) / std::log(f1 / f0);
            mag = m.magnitude[j - 1] + t * (m.magnitude[j] - m.magnitude[j - 1]);
            ph = unwrapped[j - 1] + t * (unwrapped[j] - unwrapped[j - 1]);
        }
        // The measured magnitude is treated as linear and floored at 1e-38, so zero or negative
        // values give -760 dB instead of -inf or NaN.
        db[k] = 20.0 * std::log10(std::max(mag, 1e-38));
        phase[k] = ph;
    }
}

}  // namespace

std::string CheckMicCalibratorSettings(const MeasConfig& c) {
    // An empty string means the settings pass; otherwise the message of the first check that
    // fails.
    if (c.SampleRate() < 44100) return kMicRateTooLow;
    if (!c.Has(kHwDualChannel)) return kMicNeedsDual;
    return {};
}

std::string MicRateMessage(double highestFrequency) {
    return "This calibration file require a sample rate that is > " +
           platform::FormatFixed(RequiredSampleRate(highestFrequency), 0) +
           " Hz ! \n\nGo to the measurement settings and set the sample rate.";
}

std::string YMicCalibrator::LoadReference(const std::filesystem::path& file, double sampleRate,
                                          double sensitivity) {
    MicResponse r;
    if (!ReadMicFile(file, r)) return "Couldn't read the microphone calibration file ! ";
    // The file's sensitivity is used unless it is not positive (or NaN); then the caller's value
    // is used.
    if (!(r.sensitivity > 0)) r.sensitivity = sensitivity;
    return UseReference(std::move(r), sampleRate);
}

std::string YMicCalibrator::UseReference(MicResponse r, double sampleRate) {
    // Points of no usable frequency, and repeats, cannot be placed on the axis.
    MicResponse clean = r;
    clean.frequency.clear();
    clean.magnitude.clear();
    clean.phase.clear();
    clean.phaseDeg.clear();
    for (std::size_t i = 0; i < r.frequency.size() && i < r.magnitude.size(); ++i) {
        const double f = r.frequency[i];
        // Points must rise strictly, so 100, 200, 150, 300 Hz keeps 100, 200, 300. A point without
        // phase gets 0.
        if (!(f > 0) || !std::isfinite(f) || (!clean.frequency.empty() && f <= clean.frequency.back()))
            continue;
        clean.frequency.push_back(f);
        clean.magnitude.push_back(r.magnitude[i]);
        clean.phase.push_back(i < r.phase.size() ? r.phase[i] : 0.0);
        clean.phaseDeg.push_back(clean.phase.back() * kDegPerRad);
    }
    if (clean.frequency.size() < 2) return kMicTooFewPoints;
    if (clean.frequency.back() > HighestMeasuredFrequency(sampleRate))
        return MicRateMessage(clean.frequency.back());
    // The first point at or above 1000 Hz, or the last point when all lie below: for 500, 990,
    // 1010 Hz this is index 2.
    const auto at = std::lower_bound(clean.frequency.begin(), clean.frequency.end(), 1000.0);
    oneKhz_ =
        at == clean.frequency.end() ? int(clean.frequency.size()) - 1 : int(at - clean.frequency.begin());
    reference_ = std::move(clean);
    return {};
}

bool YMicCalibrator::Derive(const Measurement& m1, const Measurement& m2) {
    if (!reference_) return false;
    for (const Measurement* m : {&m1, &m2})
        if (m->frequency.size() < 2 || m->magnitude.size() != m->frequency.size() ||
            m->phase.size() != m->frequency.size())
            return false;
    const MicResponse& ref = *reference_;
    std::vector<double> d1, p1, d2, p2;
    Resample(m1, ref.frequency, d1, p1);
    Resample(m2, ref.frequency, d2, p2);
    const std::size_t n = ref.frequency.size(), k = std::size_t(oneKhz_);
    MicResponse out;
    out.frequency = ref.frequency;
    out.magnitude.resize(n);
    out.phase.resize(n);
    out.phaseDeg.resize(n);
    std::vector<double> mag(n), ph(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Unknown = reference + (unknown measured - reference measured), in dB and radians, so the
        // measuring chain shared by both runs cancels.
        mag[i] = ref.magnitude[i] + d2[i] - d1[i];
        ph[i] = ref.phase[i] + p2[i] - p1[i];
    }
    // Scaled to 0 dB and 0 rad at the 1 kHz point. Reading from the separate mag and ph arrays
    // keeps the value at k from changing partway through the loop.
    for (std::size_t i = 0; i < n; ++i) {
        out.magnitude[i] = mag[i] - mag[k];
        out.phase[i] = ph[i] - ph[k];
        out.phaseDeg[i] = out.phase[i] * kDegPerRad;
    }
    // The unknown's absolute level at 1 kHz: the reference's there, times
    // the measured difference.
    out.sensitivity = ref.sensitivity * std::pow(10.0, mag[k] / 20.0);
    result_ = std::move(out);
    // Marks the new result unsaved, so the next Go asks before replacing it.
    saved_ = false;
    return true;
}

bool YMicCalibrator::Save(const std::filesystem::path& file) {
    if (!result_ || !WriteMicDat(file, *result_)) return false;
    saved_ = true;
    return true;
}

bool YMicCalibrator::Go(ICalibrationRunner& runner, YWaveformModules& modules, const MeasConfig& config,
                        platform::IPrompt& prompt, const std::filesystem::path& saveTo) {
    using platform::PromptAnswer;
    using platform::PromptButtons;
    using platform::PromptIcon;
    if (!reference_) return false;
    // A save that fails is reported, but the measurement still goes ahead.
    if (!saved_ && result_ &&
        prompt.Show(kMicUnsaved, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes) {
        if (saveTo.empty() || !Save(saveTo)) prompt.Show(kMicSaveFailed, PromptIcon::Error);
    }
    IWaveform* m = modules.Find(kSweepModule);
    const double rate = config.SampleRate();
    if (!m || !m->SetFormat(rate, 2, 2, config.Bits(), 1, 1.0, 1.0)) {
        prompt.Show(kMicMeasureFailed, PromptIcon::Error);
        return false;
    }
    WaveformParams keepP, keepA;
    m->GetParams(keepP);
    m->GetAnalysisParams(keepA);
    WaveformParams p = keepP, a = keepA;
    // The sweep reaches past the reference's range: 20 ... 20000 Hz gives 13 ... 22000 Hz, with
    // the top limited to what the rate can measure.
    const double lo = std::max(1.0, std::floor(reference_->frequency.front() / 1.5));
    const double hi = std::min(HighestMeasuredFrequency(rate), std::ceil(reference_->frequency.back() * 1.1));
    // When the module has too few parameters, the sweep keeps its current settings.
    if (p.size() >= 2 && a.size() >= 3) {
        p[0].value = a[0].value = lo;
        p[1].value = a[1].value = hi;
        a[2].intValue = std::max(a[2].intValue, 48);
        m->SetParams(p);
        m->SetAnalysisParams(a);
    }
    CalibrationCard card = CalibrationCardOf(config);
    card.sampleRate = rate;
    card.dualChannel = true;
    card.averages = 4;
    m->SetMode(0);
    Measurement ms[2];
    bool ok = true;
    // The first pass measures the reference and the second the unknown; cancelling either prompt
    // ends the loop.
    for (int i = 0; i < 2 && ok; ++i) {
        if (prompt.Show(i == 0 ? kMicConnectReference : kMicConnectUnknown, PromptIcon::Information,
                        PromptButtons::OkCancel) != PromptAnswer::Ok) {
            ok = false;
            break;
        }
        ResponseList r;
        std::string error;
        // The responses are read as frequency, magnitude and phase, in that order.
        if (!runner.Measure(*m, card, r, error) || r.size() < 3) {
            prompt.Show(kMicMeasureFailed, PromptIcon::Error);
            ok = false;
            break;
        }
        ms[i].frequency.assign(r[0].data.begin(), r[0].data.end());
        ms[i].magnitude.assign(r[1].data.begin(), r[1].data.end());
        ms[i].phase.assign(r[2].data.begin(), r[2].data.end());
    }
    // The parameters are restored on every path after SetFormat has succeeded, before Derive runs.
    m->SetParams(keepP);
    m->SetAnalysisParams(keepA);
    if (!ok) return false;
    if (!Derive(ms[0], ms[1])) {
        prompt.Show(kMicMeasureFailed, PromptIcon::Error);
        return false;
    }
    return true;
}

}  // namespace sonbex::measurement
