/*
 * Tests of the measurement run and its analysis, each built on a fresh MeasBench whose simulated
 * card plays the stimulus through the device made by config.deviceUnderTest and records it back.
 * Measure hands a bench's request to a MeasRun and runs it with a YStdAnalyzer that delivers into
 * a collecting sink. It returns the outcome, the delivered entries and the restart count in an
 * Outcome, whose Fr and Ir pick out the first frequency or impulse delivery. The curves are
 * checked in three ways: against closed forms (a gain in dB, a delay's phase, a second-order
 * high-pass), against the same processing done by hand on a plain run, or against the texts the
 * scripted prompt showed. A bench must be fully configured before Request, because Request builds
 * the card from config at that moment and copies settings and onStatus into the request.
 */
#include "MeasBench.h"

#include "Platform/PrivateTempDir.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Measurement/ImpedanceSettings.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"
#include "Waveform/ICalibration.h"
#include "YLib/YComplexVec.h"
#include "YLib/YSmooth.h"
#include "YWave/Sim/YSimDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>

namespace sonbex::measurement {
namespace {

using testing::kBoth;
using testing::MeasBench;
constexpr double kPi = std::numbers::pi;

// std::remainder by 2π puts the result in [-π, π], so phases that differ by whole turns compare
// equal; e.g. Wrap(7) = 7 - 2π ≈ 0.717.
double Wrap(double x) { return std::remainder(x, 2 * kPi); }

// Index of the axis point nearest f.
int Near(const YDoubleVec& axis, double f) {
    // Distance is measured as |ln(axis/f)|, so nearness is a frequency ratio, not a number of Hz;
    // e.g. on {50, 63, 80} with f = 60 the distances are 0.182, 0.049 and 0.288, giving index 1.
    // The strict < keeps the earlier index on a tie, and an empty axis returns 0.
    int best = 0;
    for (int i = 0; i < axis.Size(); ++i)
        if (std::abs(std::log(axis[i] / f)) < std::abs(std::log(axis[best] / f))) best = i;
    return best;
}

// Everything one Measure call leaves behind: the run's outcome, each result the sink collected,
// and how many times the run restarted.
struct Outcome {
    MeasOutcome outcome;
    std::vector<shell::CollectingResultSink::Entry> entries;
    int restarts = 0;
    // Returns the first FrequencyResponse delivery only; the result is null when there is none or
    // when that delivery's data is not a FrequencyResult.
    const curves::FrequencyResult* Fr() const {
        for (const auto& e : entries)
            if (e.delivery.kind == shell::ResultKind::FrequencyResponse)
                return dynamic_cast<const curves::FrequencyResult*>(e.delivery.data.get());
        return nullptr;
    }
    // Same search as Fr, for the first Impulse delivery cast to ImpulseResult.
    const curves::ImpulseResult* Ir() const {
        for (const auto& e : entries)
            if (e.delivery.kind == shell::ResultKind::Impulse)
                return dynamic_cast<const curves::ImpulseResult*>(e.delivery.data.get());
        return nullptr;
    }
};

// The sink and the analyzer exist only inside this call, so the entries are stored in the Outcome
// before they go out of scope. b.Request() makes a new card on every call, so no two Measure calls
// share a card. The flags default to kBoth, which opens both the frequency and the impulse
// windows.
Outcome Measure(MeasBench& b, std::uint32_t flags = kBoth, AnalyzerProcessing processing = {}) {
    shell::CollectingResultSink sink;
    YStdAnalyzer analyzer(sink, flags, std::move(processing));
    MeasRun run(b.Request());
    Outcome o;
    o.outcome = run.Run(analyzer);
    o.entries = sink.Entries();
    o.restarts = run.Restarts();
    return o;
}

// A closed box at 60 Hz, Qtc 0.707: H(s) = s^2 / (s^2 + s wc / Q + wc^2).
std::complex<double> ClosedBox(double f, double fc = 60, double q = 0.707) {
    // Frequency is normalised so that s = j·f/fc. At f = fc, s² = -1 and H = -1 / (j/q) = j·q.
    // That gives |H| = 0.707 (-3.01 dB) and a phase of +90°, which the corner test checks below.
    const std::complex<double> s(0, f / fc);
    return s * s / (s * s + s / q + 1.0);
}

// Must equal the latencySamples of 64 that MeasBench sets on its card config.
constexpr double kLatency = 64;  // the bench card's round trip, samples

// Sets gain 0.5 with a 30-sample delay against a unit wire. The level difference must be
// 20·log10(0.5) ≈ -6.02 dB. In normal start the phase is -2π·f·(30+64)/48000; at 1 kHz that is
// about -12.3 rad, which adding the same term back and wrapping brings to 0.
TEST(MeasEngine, PureDelayAndGainGiveTheGainAndTheDelaysPhase) {
    // The modules report on their own level scale: a unit wire is the
    // reference the gain is read against.
    const auto run = [](double gain, double delay, int mode) {
        // One bench per run, so the card, the settings and the prompt never carry over between the
        // three runs.
        MeasBench b;
        b.Dual(false);
        b.settings.Set(kAnaWarmUp, true);
        b.StartMode(mode);
        // The factory ignores the sample rate and captures gain and delay by value, so it stays
        // valid after the lambda returns.
        b.config.deviceUnderTest = [=](double) { return std::make_unique<YSimGainDelay>(gain, delay); };
        Outcome o = Measure(b);
        EXPECT_EQ(o.outcome, MeasOutcome::Done);
        EXPECT_TRUE(b.prompt.Unexpected().empty());
        return o;
    };
    // The wire run is the level reference; normal and free measure the same device in start modes
    // 0 and 1.
    const Outcome wire = run(1.0, 0.0, 0), normal = run(0.5, 30.0, 0), free = run(0.5, 30.0, 1);
    ASSERT_TRUE(wire.Fr() && normal.Fr() && free.Fr());
    const auto &w = *wire.Fr(), &n = *normal.Fr(), &d = *free.Fr();
    // Equal axes are needed because magnitudes are compared index by index.
    ASSERT_EQ(w.frequency.Size(), n.frequency.Size());
    for (int i = 0; i < n.frequency.Size(); ++i) {
        const double f = n.frequency[i];
        EXPECT_NEAR(n.magnitude[i] - w.magnitude[i], 20 * std::log10(0.5), 0.02) << f;
        EXPECT_NEAR(d.magnitude[i], n.magnitude[i], 0.02) << f;
        // Normal: the delay plus the card's latency; Delay Free: about 0.
        if (f < 16000) {
            // The phase is compared only below 16 kHz in normal mode; the delay-free phase is
            // checked at every point.
            EXPECT_NEAR(Wrap(n.phase[i] + 2 * kPi * f * (30 + kLatency) / 48000), 0.0, 0.02) << f;
        }
        EXPECT_NEAR(Wrap(d.phase[i]), 0.0, 0.02) << f;
    }
}

// Uses start mode 1, a 0.3 s window and 48 points per octave, then reads the level at 60 Hz
// against the flat 5 kHz plateau, where |H| is close to 1 because (5000/60)² is large.
TEST(MeasEngine, ClosedBoxIsThreeDecibelsDownAndNinetyDegreesAheadAtItsCorner) {
    MeasBench b;
    b.settings.Set(kAnaWarmUp, true);
    b.StartMode(1);  // Delay Free: the distance's delay removed
    b.settings.SetF64(off::kTimeWindow, 0.3);
    b.settings.SetI32(off::kPointsPerOctave, 48);
    // A distance of a whole number of samples: the peak is one sample.
    YSimClosedBoxParams box;
    // Travel time is distanceM / speedOfSound = 140/48000 s, exactly 140 samples at 48 kHz.
    box.distanceM = 140 * box.speedOfSound / 48000;
    b.config.deviceUnderTest = [=](double rate) { return std::make_unique<YSimClosedBox>(box, rate); };
    const Outcome o = Measure(b);
    ASSERT_EQ(o.outcome, MeasOutcome::Done);
    const auto* fr = o.Fr();
    ASSERT_NE(fr, nullptr);
    const int plateau = Near(fr->frequency, 5000), corner = Near(fr->frequency, 60);
    // Guards that the axis has a point within 0.6 Hz of the corner, so the model's -3 dB/+90°
    // check is made near fc.
    ASSERT_NEAR(fr->frequency[corner], 60, 0.6);
    const std::complex<double> h = ClosedBox(fr->frequency[corner]);
    // A relative level against the plateau cancels whatever absolute level the run reports.
    EXPECT_NEAR(fr->magnitude[corner] - fr->magnitude[plateau], 20 * std::log10(std::abs(h)), 0.05);
    // Self-checks of the model itself at exactly fc: -3.01 dB and +90°.
    EXPECT_NEAR(20 * std::log10(std::abs(ClosedBox(60))), -3.01, 0.005);
    EXPECT_NEAR(Wrap(fr->phase[corner] - std::arg(h)) * 180 / kPi, 0.0, 1.0);
    EXPECT_NEAR(std::arg(ClosedBox(60)) * 180 / kPi, 90.0, 1e-9);
}

// Reads the DC left in the recordings and the offsets the run measured.
class DcProbe : public YAnalyzerBase {
public:
    // left and right start at 1 so that a run that never reaches the averaging loop fails the
    // tests' expectation of 0.
    double left = 1, right = 1, measured = 0;
    int passes = 0;

protected:
    // For every pass, averages the last 2000 samples of both channels. left and right keep the
    // values of the last pass only, and each recording is assumed to hold at least 2000 samples.
    // Returns false as soon as a recording fails to load.
    bool AnalyzeMeasurement() override {
        for (int p = 0; p < passes_; ++p) {
            if (!LoadRecording(p)) return false;
            // The tail after the stimulus: silence plus the offset left.
            const auto& a = recordings_[0];
            const auto& bb = recordings_[1];
            const std::size_t from = a.size() - 2000;
            double sa = 0, sb = 0;
            for (std::size_t i = from; i < a.size(); ++i) sa += a[i], sb += bb[i];
            left = sa / 2000, right = sb / 2000;
            ++passes;
        }
        // Index 0 of the engine's noise DC is the left input's offset measured by the run.
        measured = engine_->Noise().dc[0];
        return true;
    }
};

// The device gain is 0, so the inputs carry only the card's offsets of +0.25 and -0.125. The run
// must measure the left 0.25 and leave both recorded tails at about 0.
TEST(MeasEngine, InputDcOffsetIsMeasuredFirstAndRemoved) {
    MeasBench b;
    b.config.dcOffset = {0.25, -0.125};
    b.config.deviceUnderTest = [](double) { return std::make_unique<YSimGainDelay>(0.0, 0.0); };
    DcProbe probe;
    MeasRun run(b.Request());
    ASSERT_EQ(run.Run(probe), MeasOutcome::Done);
    EXPECT_NEAR(probe.measured, 0.25, 1e-3);
    EXPECT_NEAR(probe.left, 0.0, 1e-3);
    EXPECT_NEAR(probe.right, 0.0, 1e-3);
}

// tailPower is the mean square of the impulse after sample 2000 divided by the squared peak. That
// is the noise floor relative to the impulse, so the level of the run cancels.
TEST(MeasEngine, AveragingLowersUncorrelatedNoiseByTenLogN) {
    const auto tailPower = [](int averages) {
        MeasBench b;
        b.Dual(false);
        b.settings.Set(kAnaWarmUp, true);
        b.settings.SetU16(off::kAverages, std::uint16_t(averages));
        // Seed 7 makes both runs use the same noise sequence, so the comparison is repeatable.
        b.config.noiseRms = {2e-2, 2e-2};
        b.config.seed = 7;
        b.config.deviceUnderTest = [](double) { return std::make_unique<YSimGainDelay>(0.5, 0.0); };
        const Outcome o = Measure(b, shell::kOpenImpulseWindow);
        EXPECT_EQ(o.outcome, MeasOutcome::Done);
        const auto* ir = o.Ir();
        // A missing impulse returns 0, which then fails ASSERT_GT for the single-average run.
        if (!ir) return 0.0;
        const YDoubleVec& v = ir->record.samples;
        double sum = 0, peak = 0;
        for (int i = 2000; i < v.Size(); ++i) sum += v[i] * v[i];
        for (int i = 0; i < v.Size(); ++i) peak = std::max(peak, std::abs(v[i]));
        return sum / (v.Size() - 2000) / (peak * peak);
    };
    // Four averages of uncorrelated noise should divide its power by 4, a ratio of 10·log10(4) ≈
    // 6.02 dB, within 0.5 dB.
    const double one = tailPower(1), four = tailPower(4);
    ASSERT_GT(one, 0.0);
    EXPECT_NEAR(10 * std::log10(one / four), 10 * std::log10(4.0), 0.5);
}

// At level 0.9 the device's 0.5 gain gives a 0.45 peak. Plus the 0.6 offset, that is 1.05 at the
// top, but only 0.15 at the bottom. After one restart at half level the top is 0.6 + 0.225 =
// 0.825, inside full scale. The run must restart once, keep the offset measured first, and show no
// prompt.
TEST(MeasEngine, OneSidedClippingHalvesTheOutputRecordsAgainAndKeepsTheDc) {
    MeasBench b;
    b.settings.Set(kAnaWarmUp, true);
    b.settings.SetF64(off::kLevelA, 0.9);
    b.settings.SetF64(off::kLevelB, 0.9);
    // The module format's levels are set to the same 0.9 as the settings' kLevelA and kLevelB.
    b.modules.SetFormat(48000, 2, 2, 16, 1, 0.9, 0.9);
    b.config.dcOffset = {0.6, 0.0};  // +0.6 + 0.45 clips at the top only
    b.config.deviceUnderTest = [](double) { return std::make_unique<YSimGainDelay>(0.5, 0.0); };
    SoftwareLevels levels;
    MeasureRequest r = b.Request();
    r.levels = &levels;
    DcProbe probe;
    MeasRun run(std::move(r));
    ASSERT_EQ(run.Run(probe), MeasOutcome::Done);
    EXPECT_EQ(run.Restarts(), 1);
    EXPECT_EQ(levels.OutputLevel(), 0.5);
    EXPECT_NEAR(probe.measured, 0.6, 1e-3);  // measured once, kept for the second run
    EXPECT_NEAR(probe.left, 0.0, 1e-3);
    EXPECT_TRUE(b.prompt.Prompts().empty());
}

// A T/S run whose second pass (the mass on the cone, or the driver in its
// box) overloads records both passes again at half the level; the user first
// puts the driver back as it was, so the first pass is free air once more.
TEST(MeasEngine, AnOverloadWithTheMassOnStartsAgainFromTheFreeAirPass) {
    // Each case pairs a T/S type with the prompt that loads the driver and the prompt that puts it
    // back as it was.
    const struct {
        int type;
        const char* prompt;
        const char* restore;
    } cases[] = {{kTypeDeltaMass, kMassPrompt, kMassOffPrompt},
                 {kTypeDeltaCompliance, kBoxPrompt, kBoxOutPrompt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        MeasBench b;
        b.Type(c.type);
        b.settings.SetI16(off::kZMethod, 1);
        b.settings.SetF64(off::kLevelA, 0.5);
        b.settings.SetF64(off::kLevelB, 0.5);
        b.modules.SetFormat(48000, 2, 2, 16, 1, 0.5, 0.5);
        // Loaded (the last prompt asked for it) the input is three times the
        // output: 1.5 times full scale at this level, 0.75 at half.
        std::vector<bool> loaded;
        // The factory is called each time the card builds its device. It reads the last prompt
        // shown: if that is the load prompt, the device gain is 3, otherwise 1. Each call's choice
        // is recorded in loaded, in order.
        b.config.deviceUnderTest = [&b, &loaded, &c](double) {
            const auto& shown = b.prompt.Prompts();
            const bool on = !shown.empty() && shown.back().text == c.prompt;
            loaded.push_back(on);
            return std::make_unique<YSimGainDelay>(on ? 3.0 : 1.0, 0.0);
        };
        // Three scripted Oks answer the load prompt, the restore prompt and the second load
        // prompt, in that order.
        for (int i = 0; i < 3; ++i) b.prompt.Script(platform::PromptAnswer::Ok);
        SoftwareLevels levels;
        MeasureRequest r = b.Request();
        r.levels = &levels;
        std::vector<ResponseList> passes;
        std::string error;
        // The error text is streamed into the failure message, so a false return shows why.
        ASSERT_TRUE(MeasurePasses(std::move(r), passes, error)) << error;
        EXPECT_EQ(levels.OutputLevel(), 0.5);
        std::vector<std::string> texts;
        for (const auto& p : b.prompt.Prompts()) texts.push_back(p.text);
        EXPECT_EQ(texts, (std::vector<std::string>{c.prompt, c.restore, c.prompt}));
        ASSERT_EQ(passes.size(), 2u);
        // The streams after the noise: free, loaded (overload), free, loaded.
        ASSERT_GE(loaded.size(), 4u);
        // Only the last four calls are checked; any earlier calls precede the recorded streams.
        EXPECT_EQ(std::vector<bool>(loaded.end() - 4, loaded.end()),
                  (std::vector<bool>{false, true, false, true}));
    }
}

// A 1.5 offset puts the silence itself beyond full scale. The run must fail with one
// kNoiseOverload prompt, deliver nothing, and leave the output level at 1.0.
TEST(MeasEngine, AnOverloadWhileMeasuringSilenceIsReportedWithoutTouchingTheLevel) {
    MeasBench b;
    b.config.dcOffset = {1.5, 0.0};
    SoftwareLevels levels;
    MeasureRequest r = b.Request();
    r.levels = &levels;
    shell::CollectingResultSink sink;
    YStdAnalyzer analyzer(sink, kBoth);
    MeasRun run(std::move(r));
    EXPECT_EQ(run.Run(analyzer), MeasOutcome::Failed);
    EXPECT_EQ(levels.OutputLevel(), 1.0);
    ASSERT_EQ(b.prompt.Prompts().size(), 1u);
    EXPECT_EQ(b.prompt.Prompts()[0].text, kNoiseOverload);
    EXPECT_TRUE(sink.Entries().empty());
}

// Measures through a constant-current jig with a 1000 Ω resistor; swapInputs puts the jig's total
// voltage on the left.
TEST(MeasEngine, ImpedanceThroughTheConstantCurrentJigPeaksAtItsResonance) {
    MeasBench b;
    b.Type(kTypeImpedance);
    b.settings.Set(kAnaWarmUp, true);
    b.settings.SetF64(off::kTimeWindow, 0.5);
    b.settings.SetI16(off::kZMethod, 1);
    b.settings.SetF64(off::kCcResistor, 1000.0);
    const YSimDriverParams driver{6.0, 0.0, 40.0, 4.0, 0.5};
    b.config.swapInputs = true;  // the jig's total voltage on the left, the driver's on the right
    b.config.deviceUnderTest = [=](double rate) {
        return std::make_unique<YSimImpedanceJig>(driver, 1000.0, YSimJigWiring::ConstantCurrent, rate);
    };
    const Outcome o = Measure(b);
    ASSERT_EQ(o.outcome, MeasOutcome::Done);
    // An impedance run delivers a single result, so entries[0] is the impedance curve.
    ASSERT_EQ(o.entries.size(), 1u);
    const auto* z = dynamic_cast<const curves::ImpedanceResult*>(o.entries[0].delivery.data.get());
    ASSERT_NE(z, nullptr);
    const int at = Near(z->set.frequency, 40);
    // Index of the largest magnitude, which must be the axis point nearest 40 Hz.
    int peak = 0;
    for (int i = 0; i < z->set.magnitude.Size(); ++i)
        if (z->set.magnitude[i] > z->set.magnitude[peak]) peak = i;
    EXPECT_EQ(peak, at);
    // The expected peak is 6.0·(1 + 4.0/0.5) = 54 Ω from the driver's values, with a tolerance of
    // 2% of that (1.08 Ω). Far from resonance, at 2 kHz, about 6 Ω is expected, and the phase at
    // the peak about 0.
    EXPECT_NEAR(z->set.magnitude[at], 6.0 * (1 + 4.0 / 0.5), 0.02 * 54);
    EXPECT_NEAR(z->set.magnitude[Near(z->set.frequency, 2000)], 6.0, 0.1);
    EXPECT_NEAR(z->set.phase[at], 0.0, 0.05);
}

// The analysis applies what the settings choose, and only that: the
// microphone taken off then the smoothing last chosen, the adaptive filter
// on the impulse, the smoothing of impedance curves and the jig's
// calibration. Each is checked against the same operation done by hand on
// a plain run of the same (deterministic) bench.
TEST(MeasEngine, TheAnalysisAppliesTheProcessingTheSettingsChoose) {
    // Shared setup: warm-up on and a default closed box, so the plain and processed runs see the
    // same device.
    const auto closedBox = [](MeasBench& b) {
        b.settings.Set(kAnaWarmUp, true);
        b.config.deviceUnderTest = [](double rate) {
            return std::make_unique<YSimClosedBox>(YSimClosedBoxParams{}, rate);
        };
    };
    // The unprocessed reference run; the bench is deterministic, so each processed run can be
    // compared with it point by point.
    MeasBench plainBench;
    closedBox(plainBench);
    const Outcome plain = Measure(plainBench);
    ASSERT_TRUE(plain.Fr() && plain.Ir());

    // A five-point microphone response given to every case. Whether it is applied depends on the
    // kMicFlags bit set per case.
    auto mic = std::make_shared<MicResponse>();
    mic->frequency = {10, 100, 1000, 10000, 40000};
    mic->magnitude = {-3, 0, 1, 4, -6};
    mic->phase = {0.3, 0.1, 0, -0.2, -0.5};
    AnalyzerProcessing processing;
    processing.microphone = mic;
    processing.smoothFraction = 6;
    processing.smoothMethod = YSmooth::kMedian;
    processing.pirFilterMethod = 1;

    struct Case {
        const char* name;
        bool mic, smooth, filter;
    } cases[] = {{"none chosen", false, false, false},
                 {"microphone", true, false, false},
                 {"microphone and smoothing", true, true, false},
                 {"adaptive filter", false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasBench b;
        closedBox(b);
        // Bit 1 of kMicFlags chooses the microphone; the sensitivity of 0.02 is set in every case,
        // whether or not the bit is set.
        b.settings.SetFlag(off::kMicFlags, 1, c.mic);
        b.settings.SetF64(off::kMicSensitivity, 0.02);
        b.settings.Set(kAnaSmoothFrequency, c.smooth);
        b.settings.Set(kAnaAdaptiveFilter, c.filter);
        const Outcome o = Measure(b, kBoth, processing);
        ASSERT_TRUE(o.Fr() && o.Ir());
        YDoubleVec pir = plain.Ir()->record.samples;
        // The adaptive-filter case cleans the plain impulse by hand and requires the run's impulse
        // to equal it exactly. It then skips the frequency checks with continue.
        if (c.filter) {
            ASSERT_TRUE(postprocessing::YPIRCleaner().Clean(pir, 1, 48000));
            ASSERT_EQ(o.Ir()->record.samples.Size(), pir.Size());
            for (int i = 0; i < pir.Size(); ++i) ASSERT_EQ(o.Ir()->record.samples[i], pir[i]) << i;
            continue;
        }
        YDoubleVec f = plain.Fr()->frequency, mag = plain.Fr()->magnitude, phase = plain.Fr()->phase;
        // The microphone is applied before smoothing, the order the run is expected to use.
        if (c.mic)
            YMicComp::Apply(*mic, {f.begin(), f.end()}, {mag.begin(), mag.end()},
                            {phase.begin(), phase.end()});
        if (c.smooth) {
            // Magnitude and phase are smoothed separately with the same fraction 6 and median
            // method; only the last argument differs (true for magnitude, false for phase).
            ASSERT_TRUE(YSmooth().Smooth(f, mag, 6, YSmooth::kMedian, true));
            ASSERT_TRUE(YSmooth().Smooth(f, phase, 6, YSmooth::kMedian, false));
        }
        // The microphone's sensitivity moves the whole level (dB SPL).
        ASSERT_EQ(o.Fr()->magnitude.Size(), mag.Size());
        // The offset at the first point is taken as the sensitivity's level shift and removed from
        // every point. Without the microphone it must be exactly 0.
        const double level = o.Fr()->magnitude[0] - mag[0];
        if (!c.mic) EXPECT_EQ(level, 0.0);
        for (int i = 0; i < mag.Size(); ++i) {
            ASSERT_NEAR(o.Fr()->magnitude[i] - level, mag[i], 2e-8) << f[i];  // dB kept to 8 decimals
            ASSERT_NEAR(o.Fr()->phase[i], phase[i], 1e-9) << f[i];
        }
        // Sample 10 unchanged shows that no filter ran when the filter was not chosen.
        if (!c.mic) EXPECT_EQ(o.Ir()->record.samples[10], plain.Ir()->record.samples[10]) << "not filtered";
    }
}

TEST(MeasEngine, ImpedanceCurvesTakeTheJigsCalibrationAndTheirSmoothing) {
    // The temporary directory receives the calibration file, which the second run reads through
    // calibrationDir.
    platform::PrivateTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const auto jig = [](MeasBench& b) {
        b.Type(kTypeImpedance);
        b.settings.Set(kAnaWarmUp, true);
        b.settings.SetF64(off::kTimeWindow, 0.5);
        b.settings.SetI16(off::kZMethod, 1);
        b.settings.SetF64(off::kCcResistor, 1000.0);
        b.config.swapInputs = true;
        b.config.deviceUnderTest = [](double rate) {
            return std::make_unique<YSimImpedanceJig>(YSimDriverParams{6.0, 0.0, 40.0, 4.0, 0.5}, 1000.0,
                                                      YSimJigWiring::ConstantCurrent, rate);
        };
    };
    // Expects exactly one delivery and returns null when there is none, so the caller's ASSERT_NE
    // stops the test.
    const auto impedance = [](const Outcome& o) {
        EXPECT_EQ(o.entries.size(), 1u);
        return o.entries.empty()
                   ? nullptr
                   : dynamic_cast<const curves::ImpedanceResult*>(o.entries[0].delivery.data.get());
    };
    MeasBench plainBench;
    jig(plainBench);
    const Outcome plain = Measure(plainBench);
    const auto* z0 = impedance(plain);
    ASSERT_NE(z0, nullptr);

    // A calibration made as if the driver were a 10 ohm resistor: the
    // calibrated run then reads 10 ohm and 0 degrees everywhere.
    const postprocessing::YImpedanceCalc calc(ImpedanceSetupOf(plainBench.settings),
                                              CalibrationSettingOf(plainBench.settings), dir.Path());
    const auto& set = z0->set;
    // Writes a calibration from the plain run's curve, taking the true value to be 10 Ω. A run
    // that reads this calibration should then report 10 Ω and 0 rad at every point.
    ASSERT_TRUE(calc.WriteCalibration({set.frequency.begin(), set.frequency.end()},
                                      {set.magnitude.begin(), set.magnitude.end()},
                                      {set.phase.begin(), set.phase.end()}, 10.0, nullptr, false));
    AnalyzerProcessing processing;
    processing.calibrationDir = dir.Path();
    MeasBench calibratedBench;
    jig(calibratedBench);
    const Outcome calibrated = Measure(calibratedBench, kBoth, processing);
    const auto* z1 = impedance(calibrated);
    ASSERT_NE(z1, nullptr);
    for (int i = 0; i < z1->set.magnitude.Size(); ++i) {
        EXPECT_NEAR(z1->set.magnitude[i], 10.0, 1e-4) << z1->set.frequency[i];
        EXPECT_NEAR(z1->set.phase[i], 0.0, 1e-5) << z1->set.frequency[i];
    }

    MeasBench smoothBench;
    jig(smoothBench);
    smoothBench.settings.Set(kAnaSmoothImpedance, true);
    // Resetting processing drops calibrationDir, so the smoothing run is compared with the
    // uncalibrated curve.
    processing = {};
    processing.smoothFraction = 1;
    const Outcome smoothed = Measure(smoothBench, kBoth, processing);
    const auto* z2 = impedance(smoothed);
    ASSERT_NE(z2, nullptr);
    YDoubleVec m = set.magnitude;
    // The reference smooths the plain magnitude by hand with fraction 1 and kAverage; the run's
    // result must match it within 1e-9.
    ASSERT_TRUE(YSmooth().Smooth(set.frequency, m, 1, YSmooth::kAverage, true));
    for (int i = 0; i < m.Size(); ++i) EXPECT_NEAR(z2->set.magnitude[i], m[i], 1e-9) << set.frequency[i];
}

// A correction source that halves every bin's level: what a card that reads
// 6 dB hot looks like to its linearity calibration.
struct FlatCorrection : ICalibration {
    // Fills 2^order bins with 2 + 0j (order 10 gives 1024 bins) and counts the calls. It returns
    // false only when Resize fails.
    bool CompensationSpectrum(int order, int, YComplexVec& out) override {
        ++asked;
        if (!out.Resize(1 << order)) return false;
        for (int i = 0; i < out.Size(); ++i) out[i] = YComplex(2.0, 0.0);
        return true;
    }
    int asked = 0;
};

// The run hands its correction source to the stimulus modules, which divide
// their responses by it.
TEST(MeasEngine, TheRunsCorrectionReachesTheStimulusModules) {
    // Repeats the check for modules 2001 and 1003.
    for (const int id : {2001, 1003}) {
        SCOPED_TRACE(id);
        const auto run = [id](ICalibration* calibration) {
            MeasBench b;
            b.Module(id);
            b.settings.Set(kAnaWarmUp, true);
            MeasureRequest r = b.Request();
            r.calibration = calibration;
            shell::CollectingResultSink sink;
            YStdAnalyzer analyzer(sink, shell::kOpenFrequencyWindow);
            MeasRun measure(std::move(r));
            EXPECT_EQ(measure.Run(analyzer), MeasOutcome::Done);
            const auto e = sink.Entries();
            const auto* fr =
                e.empty() ? nullptr : dynamic_cast<const curves::FrequencyResult*>(e[0].delivery.data.get());
            // A missing result gives an empty vector, which the size assertions then reject.
            return fr ? fr->magnitude : YDoubleVec();
        };
        FlatCorrection correction;
        const YDoubleVec plain = run(nullptr), corrected = run(&correction);
        EXPECT_GT(correction.asked, 0);
        ASSERT_EQ(plain.Size(), corrected.Size());
        ASSERT_GT(plain.Size(), 0);
        const int mid = plain.Size() / 2;
        // Dividing the response by 2 lowers it by 20·log10(2) ≈ 6.02 dB; the difference is read at
        // the axis midpoint.
        EXPECT_NEAR(corrected[mid] - plain[mid], -20 * std::log10(2.0), 0.01);
    }
}

// With the settings' harmonics bit a log sweep measurement delivers the
// distortion curves with its response; without it, none.
TEST(MeasEngine, TheSweepsHarmonicsComeWithTheResponseWhenTheSettingsAsk) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked);
        MeasBench b;
        b.Module(1003);
        b.settings.Set(kAnaSweepHarmonics, asked);
        b.config.deviceUnderTest = [](double) {
            // Coefficients {0, 1, 0.1} make the y = x + 0.1·x² of the comment below.
            return std::make_unique<YSimPolynomial>(std::vector{0.0, 1.0, 0.1});
        };
        const Outcome o = Measure(b, shell::kOpenFrequencyWindow);
        ASSERT_EQ(o.outcome, MeasOutcome::Done);
        const auto* fr = o.Fr();
        ASSERT_NE(fr, nullptr);
        if (!asked) {
            // Without the harmonics bit, the distortion vectors must be empty, not just zero.
            EXPECT_EQ(fr->thd.Size(), 0);
            EXPECT_EQ(fr->h2.Size(), 0);
            continue;
        }
        ASSERT_EQ(fr->h2.Size(), fr->frequency.Size());
        ASSERT_EQ(fr->thd.Size(), fr->frequency.Size());
        // y = x + 0.1 x^2 at amplitude A: H2 = 0.05 A of the fundamental.
        const int at = Near(fr->frequency, 1000);
        EXPECT_GT(fr->h2[at], 0.5);
        EXPECT_LT(fr->h2[at], 5.0);
        // Only a square term is present, so THD must equal H2 to within 5% of H2.
        EXPECT_NEAR(fr->thd[at], fr->h2[at], 0.05 * fr->h2[at]);
    }
}

// The higher harmonics need a sweep long enough to part them at its lowest
// frequency: the short default keeps H2 only and says so in the status
// line; a longer one delivers H2 .. H5, and a frequency document keeps them.
TEST(MeasEngine, TheFourthAndFifthHarmonicsNeedALongEnoughSweep) {
    for (const double perOctave : {0.1, 0.5}) {
        SCOPED_TRACE(perOctave);
        MeasBench b;
        b.Module(1003);
        b.settings.Set(kAnaSweepHarmonics, true);
        b.config.deviceUnderTest = [](double) {
            return std::make_unique<YSimPolynomial>(std::vector{0.0, 1.0, 0.1, 0.0, 0.02, 0.01});
        };
        // The sweep's parameters are changed in the bench's own module registry, which Request
        // passes by pointer, so the run uses them. Parameter 2 is the one set to 0.1 or 0.5.
        IWaveform* sweep = b.modules.Find(1003);
        WaveformParams params;
        ASSERT_TRUE(sweep && sweep->GetParams(params));
        params.at(2).value = perOctave;
        ASSERT_TRUE(sweep->SetParams(params));
        std::vector<std::string> statuses;
        // Set before Measure, because Request copies onStatus into the request.
        b.onStatus = [&](const std::string& text) { statuses.push_back(text); };
        const Outcome o = Measure(b, shell::kOpenFrequencyWindow);
        ASSERT_EQ(o.outcome, MeasOutcome::Done);
        const auto* fr = o.Fr();
        ASSERT_NE(fr, nullptr);
        ASSERT_FALSE(statuses.empty());
        if (perOctave < 0.5) {
            EXPECT_EQ(fr->h2.Size(), fr->frequency.Size());
            EXPECT_EQ(fr->h3.Size(), 0);
            EXPECT_EQ(fr->h4.Size(), 0);
            EXPECT_EQ(statuses.back(),
                      "Harmonics from H3 on left out: the sweep is too short to separate them (give it a "
                      "longer 'Duration per octave')");
            continue;
        }
        // With 0.5 the last status is kStatusIdle and H4 and H5 are delivered for every frequency
        // point.
        EXPECT_EQ(statuses.back(), kStatusIdle);
        ASSERT_EQ(fr->h4.Size(), fr->frequency.Size());
        ASSERT_EQ(fr->h5.Size(), fr->frequency.Size());
        // At amplitude A the 0.02 x^4 term gives H4 = 0.0025 A^4 of the
        // fundamental and 0.01 x^5 gives H5 = 0.000625 A^5: far below H2.
        const int at = Near(fr->frequency, 1000);
        EXPECT_GT(fr->h4[at], 0.0);
        EXPECT_LT(fr->h4[at], fr->h2[at]);
        EXPECT_LT(fr->h5[at], fr->h4[at]);
        // The first delivery must be accepted into an Sxf document as one frequency curve that
        // carries H2 through H5.
        curves::CurveDocument doc(curves::CurveFileType::Sxf);
        ASSERT_TRUE(curves::TakeResult(doc, o.entries.front().delivery, shell::RouteAction::NewWindow));
        ASSERT_EQ(doc.frequency.Size(), 1u);
        for (const auto kind :
             {curves::CurveKind::H2, curves::CurveKind::H3, curves::CurveKind::H4, curves::CurveKind::H5})
            EXPECT_TRUE(doc.frequency[0].Has(kind)) << curves::CurveKindName(kind);
    }
}

TEST(MeasEngine, EveryStimulusModuleGivesTheSameResponseAndPolarity) {
    // Normal start: every module keeps the delay of the distance and the card.
    const double tau = 48000 / 343.0;  // the card's latency is in both channels
    // Nine stimulus modules; each must give the same closed-box shape between 80 Hz and 1 kHz
    // within 0.3 dB, and the same phase within 10°.
    const int modules[] = {2001, 2002, 2006, 2003, 2004, 1003, 1001, 1002, 1005};
    for (const int id : modules) {
        SCOPED_TRACE(id);
        MeasBench b;
        b.Module(id);
        b.settings.Set(kAnaWarmUp, true);
        b.config.deviceUnderTest = [](double rate) {
            return std::make_unique<YSimClosedBox>(YSimClosedBoxParams{}, rate);
        };
        const Outcome o = Measure(b);
        ASSERT_EQ(o.outcome, MeasOutcome::Done);
        const auto* fr = o.Fr();
        ASSERT_NE(fr, nullptr);
        const int lo = Near(fr->frequency, 80), hi = Near(fr->frequency, 1000);
        const double shape =
            20 * std::log10(std::abs(ClosedBox(fr->frequency[lo])) / std::abs(ClosedBox(fr->frequency[hi])));
        EXPECT_NEAR(fr->magnitude[lo] - fr->magnitude[hi], shape, 0.3);
        for (const int i : {lo, hi}) {
            const double f = fr->frequency[i];
            EXPECT_NEAR(Wrap(fr->phase[i] + 2 * kPi * f * tau / 48000 - std::arg(ClosedBox(f))) * 180 / kPi,
                        0.0, 10.0)
                << f;
        }
    }
}

// One row of the plan table: the angle step, the symmetric and mirror choices, and the start angle
// and pass count expected for them.
struct PlanCase {
    double step;
    bool symmetric, mirror;
    double start;
    int count;
};

TEST(PolarPlan, TableOfPlans) {
    // Step 10 symmetric spans -90..90 (19 angles), non-symmetric 0..350 (36), mirrored 10. Step 7
    // starts at -84 and takes 26 angles, ending at -84 + 7·25 = 91, as the last line checks. Step
    // 4 gives -88 and 46; step 0 gives a single pass at 0.
    const PlanCase cases[] = {
        {10, true, false, -90, 19}, {10, false, false, 0, 36}, {10, true, true, -90, 10},
        {7, true, false, -84, 26},  {4, true, false, -88, 46}, {0, true, false, 0, 1},
    };
    for (const PlanCase& c : cases) {
        const PolarPlan p = MakePolarPlan(c.step, c.symmetric, c.mirror);
        EXPECT_EQ(p.start, c.start) << c.step;
        EXPECT_EQ(p.count, c.count) << c.step;
        MeasConfig s;
        s.SetU16(off::kMeasType, kTypePolar);
        s.SetF64(off::kPolarStep, c.step);
        s.Set(kAnaSymmetricPolar, c.symmetric);
        s.Set(kAnaMirrorHalf, c.mirror);
        // The pass count derived from the settings must agree with the plan built directly from
        // the same values.
        EXPECT_EQ(PassesFor(s), c.count) << c.step;
    }
    EXPECT_EQ(MakePolarPlan(7, true, false).Angle(25), 91);
}

TEST(PolarPlan, RunAndAnalyzerAgreeOnEveryAngle) {
    MeasBench b;
    b.Type(kTypePolar);
    b.settings.SetF64(off::kPolarStep, 7.0);
    b.settings.Set(kAnaSymmetricPolar, true);
    b.settings.SetU16(off::kAverages, 1);
    b.config.deviceUnderTest = [](double) { return std::make_unique<YSimGainDelay>(0.5, 0.0); };
    // One scripted Ok for each of the 26 turn prompts.
    for (int i = 0; i < 26; ++i) b.prompt.Script(platform::PromptAnswer::Ok);
    const Outcome o = Measure(b);
    // Any prompt that no scripted answer was ready for is reported as its own failure.
    for (const auto& p : b.prompt.Unexpected()) ADD_FAILURE() << p.text;
    ASSERT_EQ(o.outcome, MeasOutcome::Done);
    const auto prompts = b.prompt.Prompts();
    ASSERT_EQ(prompts.size(), 26u);
    EXPECT_EQ(prompts[0].text, TurnPrompt(-84));
    EXPECT_EQ(prompts[25].text, TurnPrompt(91));
    ASSERT_EQ(o.entries.size(), 1u);
    const auto* polar = dynamic_cast<const curves::PolarResult*>(o.entries[0].delivery.data.get());
    ASSERT_NE(polar, nullptr);
    ASSERT_EQ(polar->set.angles.Size(), 26);
    EXPECT_EQ(polar->set.magnitude.size(), 26u);
    // The analyzer's angles must follow the same plan as the prompts: -84 + 7·i.
    for (int i = 0; i < 26; ++i) EXPECT_NEAR(polar->set.angles[i], -84 + 7 * i, 1e-9);
}

TEST(MeasEngine, PromptTextsAndTypeTexts) {
    EXPECT_EQ(TurnPrompt(10.0),
              "Turn the DUT to a 10\xB0 angle ! \n\nPress <SPACE BAR> when you're finished...");
    EXPECT_EQ(TurnPrompt(7.5).substr(0, 21), "Turn the DUT to a 7.5");
    EXPECT_EQ(TypeText(kTypePolar, true), "\xBD Polar Plot");
    EXPECT_EQ(TypeText(kTypeDeltaMass, false), "T/S with Delta Mass");
    // Block counts are pinned to literal values for two sets of arguments.
    EXPECT_EQ(YMeasEngine::BlockCount(8820, 1, 44100, 9600), 4);
    EXPECT_EQ(YMeasEngine::BlockCount(65535, 3, 44100, 9600), 24);
}

TEST(MeasEngine, CancellingTheMassPromptAbandonsTheRunAndItsRecordings) {
    MeasBench b;
    platform::PrivateTempDir dir;
    b.dir = dir.Path();
    b.Type(kTypeDeltaMass);
    b.settings.SetI16(off::kZMethod, 1);
    // Cancel answers the first prompt, which must be the mass prompt. The run must end Cancelled,
    // deliver nothing, and leave the recording directory empty.
    b.prompt.Script(platform::PromptAnswer::Cancel);
    const Outcome o = Measure(b);
    EXPECT_EQ(o.outcome, MeasOutcome::Cancelled);
    ASSERT_EQ(b.prompt.Prompts().size(), 1u);
    EXPECT_EQ(b.prompt.Prompts()[0].text, kMassPrompt);
    EXPECT_TRUE(o.entries.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(MeasEngine, RecordingsAreRemovedAfterARunAndAfterAFault) {
    for (const bool fault : {false, true}) {
        MeasBench b;
        platform::PrivateTempDir dir;
        b.dir = dir.Path();
        // In the fault case, the card stops after 6 blocks. The run then fails with
        // kWaveEngineError, and the directory must be empty either way.
        if (fault) b.config.lostAfterBlocks = 6;
        const Outcome o = Measure(b);
        EXPECT_EQ(o.outcome, fault ? MeasOutcome::Failed : MeasOutcome::Done);
        if (fault) {
            ASSERT_FALSE(b.prompt.Prompts().empty());
            EXPECT_EQ(b.prompt.Prompts().back().text, kWaveEngineError);
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << fault;
    }
}

TEST(MeasEngine, ASecondShortRecordingOfSilenceIsAWaveEngineError) {
    MeasBench b;
    // The run must fail with a single kWaveEngineError prompt, deliver nothing, and keep the
    // output level at 1.0.
    b.config.lostAfterBlocks = 1;  // every run of the card ends early
    SoftwareLevels levels;
    MeasureRequest r = b.Request();
    r.levels = &levels;
    shell::CollectingResultSink sink;
    YStdAnalyzer analyzer(sink, kBoth);
    MeasRun run(std::move(r));
    EXPECT_EQ(run.Run(analyzer), MeasOutcome::Failed);
    ASSERT_EQ(b.prompt.Prompts().size(), 1u);
    EXPECT_EQ(b.prompt.Prompts()[0].text, kWaveEngineError);
    EXPECT_EQ(levels.OutputLevel(), 1.0);
    EXPECT_TRUE(sink.Entries().empty());
}

TEST(MeasEngine, MeasurePassesGivesTheModulesResultLists) {
    MeasBench b;
    b.Type(kTypeDeltaMass);
    b.prompt.Script(platform::PromptAnswer::Ok);
    std::vector<ResponseList> passes;
    std::string error;
    // A delta-mass run with one scripted Ok gives two passes; the first must hold two responses.
    ASSERT_TRUE(MeasurePasses(b.Request(), passes, error)) << error;
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].size(), 2u);  // impedance mode: both channels' impulses
    // Request is called again after this change, so the new request carries the unknown module id
    // 9999. MeasurePasses must then return false with kNoStimulusModule.
    b.settings.SetU16(off::kModuleId, 9999);
    EXPECT_FALSE(MeasurePasses(b.Request(), passes, error));
    EXPECT_EQ(error, kNoStimulusModule);
}

}  // namespace
}  // namespace sonbex::measurement
