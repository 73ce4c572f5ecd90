// The frequency curve set: what SetCurves derives (against analytic phase and
// delay), display copies, undo, and the axes it refuses.

#include "Sonbex/Curves/YFreqGraphCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

namespace sonbex::curves {
namespace {

// Also used to turn display-copy phases from radians to degrees: 180/π ≈ 57.2958 degrees per
// radian.
constexpr double kPi = std::numbers::pi;

// Copies a std::vector into a YDoubleVec element by element, casting sizes and indices to the int
// this code passes to YDoubleVec.
YDoubleVec Vec(const std::vector<double>& v) {
    YDoubleVec out(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
    return out;
}

// 10 Hz .. 20 kHz at 48 points per octave.
YDoubleVec LogAxis(double f0, double f1, int ppo) {
    std::vector<double> f;
    // Each step multiplies by 2^(1/ppo), about 1.01455 for 48. The 1.000001 slack keeps the last
    // point when rounding leaves it a hair above f1. From 10 Hz to 20 kHz at 48 per octave that is
    // log2(2000)·48 ≈ 526.4 steps, so 527 points.
    for (double x = f0; x <= f1 * 1.000001; x *= std::pow(2.0, 1.0 / ppo)) f.push_back(x);
    return Vec(f);
}

SettingsBlock Settings48k() {
    SettingsBlock s;
    s.SetSampleRate(48000.0);
    s.SetBitsPerSample(24);
    s.SetStimulusId(1);
    return s;
}

double AngleDiff(double a, double b) { return std::abs(WrapPhase(a - b)); }

TEST(FreqGraphCurve, ButterworthMagnitudeOnlyGetsItsAnalyticMinimumPhase) {
    const YDoubleVec f = LogAxis(10.0, 20000.0, 48);
    YDoubleVec mag(f.Size());
    std::vector<double> analytic(f.Size());
    // Corner at 100 Hz. At s = j·w0 the transfer s²/(s² + √2·w0·s + w0²) is j/√2, so the magnitude
    // there is −3.01 dB and the analytic phase +90 degrees. The phase tends to 0 far above the
    // corner and to +180 degrees far below it.
    const double w0 = 2 * kPi * 100.0;
    for (int i = 0; i < f.Size(); ++i) {
        const std::complex<double> s(0.0, 2 * kPi * f[i]);
        const std::complex<double> h = s * s / (s * s + std::sqrt(2.0) * w0 * s + w0 * w0);
        mag[i] = 20.0 * std::log10(std::abs(h));
        analytic[i] = std::arg(h);
    }
    // The minimum phase is computed at the accuracy stored with the set:
    // "High" (at "Low" and "Medium" the worst error near 20 Hz is 1.3 degrees).
    SettingsBlock settings = Settings48k();
    // Level 2 is the "High" accuracy named in the comment above.
    settings.SetMinPhaseAccuracy(2);
    YFreqGraphCurve set;
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    // Only frequency and magnitude are given, so every phase and delay curve has to be derived;
    // colour slot 0, and keep-phase true has no measured phase to keep.
    ASSERT_TRUE(set.SetCurves("HP", nullptr, in, &settings, 0, true));

    const YCurve* phase = set.FindCurve(CurveKind::Phase, true);
    const YCurve* minPhase = set.FindCurve(CurveKind::MinPhase, true);
    ASSERT_NE(phase, nullptr);
    ASSERT_NE(minPhase, nullptr);
    double worst = 0.0;
    // Points below 20 Hz are left out of the 1-degree bound. AngleDiff wraps each difference, so a
    // 2π jump between the two phases is not counted as error.
    for (int i = 0; i < f.Size(); ++i)
        if (f[i] >= 20.0) worst = std::max(worst, AngleDiff(phase->values[i], analytic[i]));
    EXPECT_LT(worst * 180.0 / kPi, 1.0);
    // With no measured phase the derived phase must equal the minimum phase bit for bit, so excess
    // phase and excess group delay come out zero to rounding.
    for (int i = 0; i < f.Size(); ++i) {
        EXPECT_EQ(phase->values[i], minPhase->values[i]);
        EXPECT_NEAR(set.FindCurve(CurveKind::ExcessPhase, true)->values[i], 0.0, 1e-12);
        EXPECT_NEAR(set.FindCurve(CurveKind::ExcessGroupDelay, true)->values[i], 0.0, 1e-12);
    }
    // Every kind a magnitude-only result gets, in kind order.
    std::vector<CurveKind> kinds;
    // Stored() must list seven curves in kind order; no distortion kind appears because none was
    // given.
    for (const auto& c : set.Stored()) kinds.push_back(c->kind);
    EXPECT_EQ(kinds, (std::vector<CurveKind>{CurveKind::Magnitude, CurveKind::Phase, CurveKind::MinPhase,
                                             CurveKind::ExcessPhase, CurveKind::GroupDelay,
                                             CurveKind::MinGroupDelay, CurveKind::ExcessGroupDelay}));
    // Every stored curve has a display copy, and the 48 points per octave are recovered from the
    // axis alone.
    ASSERT_EQ(set.Display().size(), set.Stored().size());
    EXPECT_EQ(set.PointsPerOctave(), 48);
}

TEST(FreqGraphCurve, FlatMagnitudeWithPureDelayHasThatExcessGroupDelay) {
    const YDoubleVec f = LogAxis(10.0, 20000.0, 48);
    YDoubleVec mag(f.Size()), phase(f.Size());
    const double delay = 0.001;
    // A 1 ms pure delay gives phase −2π·f·0.001, wrapped (−2π at 1 kHz wraps to 0). Its group
    // delay −dφ/dω is 0.001 s at every frequency. The magnitude is flat, so the minimum phase is
    // zero and the whole delay is excess.
    for (int i = 0; i < f.Size(); ++i) phase[i] = WrapPhase(-2 * kPi * f[i] * delay);
    const SettingsBlock settings = Settings48k();
    YFreqGraphCurve set;
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.phase = &phase;
    ASSERT_TRUE(set.SetCurves("Delay", nullptr, in, &settings, 0, true));
    const YCurve* egd = set.FindCurve(CurveKind::ExcessGroupDelay, true);
    ASSERT_NE(egd, nullptr);
    // The first and last points are not checked; 2 µs is 0.2 % of the delay.
    for (int i = 1; i + 1 < f.Size(); ++i) EXPECT_NEAR(egd->values[i], delay, 2e-6) << f[i] << " Hz";
    // Shown in milliseconds.
    EXPECT_NEAR(set.FindCurve(CurveKind::ExcessGroupDelay, false)->values[f.Size() / 2], 1.0, 2e-3);
}

TEST(FreqGraphCurve, FlatPhaseIsReplacedOnlyWithoutKeepPhase) {
    const YDoubleVec f = LogAxis(20.0, 20000.0, 12);
    YDoubleVec mag(f.Size()), phase(f.Size());
    // The magnitude falls 3 dB per octave from 0 dB at 20 Hz (−3 dB at 40 Hz, −6 dB at 80 Hz), so
    // its minimum phase is far from the constant phase given.
    for (int i = 0; i < f.Size(); ++i) mag[i] = -3.0 * std::log2(f[i] / 20.0);
    // A phase equal to four decimals at every point counts as flat.
    phase.Fill(0.12344);
    phase[3] = 0.12341;  // the same to four decimals
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.phase = &phase;
    // With keep true the given value must survive untouched; with keep false the flat phase must
    // be replaced by the derived minimum phase.
    for (bool keep : {true, false}) {
        YFreqGraphCurve set;
        ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 0, keep));
        const YCurve* p = set.FindCurve(CurveKind::Phase, true);
        const YCurve* mp = set.FindCurve(CurveKind::MinPhase, true);
        if (keep)
            EXPECT_EQ(p->values[5], 0.12344);
        else
            EXPECT_EQ(p->values[5], mp->values[5]);
    }
}

TEST(FreqGraphCurve, GivenMinimumPhaseWithoutItsGroupDelayHasNoExcessGroupDelay) {
    const YDoubleVec f = LogAxis(20.0, 20000.0, 12);
    YDoubleVec mag(f.Size()), phase(f.Size()), minPhase(f.Size());
    // The phase equals the given minimum phase and no minimum group delay is passed in. Group
    // delay is still derived from the phase, and excess phase from the pair. No minimum group
    // delay is made, so there is none in excess either.
    for (int i = 0; i < f.Size(); ++i) phase[i] = minPhase[i] = 0.01 * i;
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.phase = &phase;
    in.minPhase = &minPhase;
    YFreqGraphCurve set;
    ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
    EXPECT_TRUE(set.Has(CurveKind::GroupDelay));
    EXPECT_FALSE(set.Has(CurveKind::MinGroupDelay));
    EXPECT_FALSE(set.Has(CurveKind::ExcessGroupDelay));
    EXPECT_TRUE(set.Has(CurveKind::ExcessPhase));
}

TEST(FreqGraphCurve, RefusesAxesWithoutTwoDistinctAscendingFrequencies) {
    struct Case {
        const char* name;
        std::vector<double> f;
    } cases[] = {
        {"empty", {}},
        {"one point", {1000.0}},
        {"equal ends", {1000.0, 1000.0, 1000.0}},
        {"descending", {2000.0, 1000.0}},
        {"zero", {0.0, 1000.0}},
        {"negative", {-10.0, 1000.0}},
        {"not finite", {100.0, NAN}},
    };
    // Each axis must be refused on its own, and a refused SetCurves leaves the set with no curves
    // and an empty title.
    for (const Case& c : cases) {
        const YDoubleVec f = Vec(c.f);
        const YDoubleVec mag(f.Size());
        CurveInput in;
        in.frequency = &f;
        in.magnitude = &mag;
        YFreqGraphCurve set;
        EXPECT_FALSE(set.SetCurves("x", nullptr, in, nullptr, 0, true)) << c.name;
        EXPECT_TRUE(set.Stored().empty()) << c.name;
        EXPECT_TRUE(set.Title().empty()) << c.name;
    }
    // A vector shorter than its axis.
    const YDoubleVec f = Vec({100, 200, 400});
    // The magnitude fits the three-point axis but the phase has two values, so the whole call is
    // refused rather than truncated.
    const YDoubleVec mag(3), phase(2);
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.phase = &phase;
    YFreqGraphCurve set;
    EXPECT_FALSE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
    // With neither magnitude nor phase there is nothing to build from, and the call is refused.
    in.phase = nullptr;
    in.magnitude = nullptr;
    EXPECT_FALSE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
}

// The expected counts fit points divided by octaves spanned, rounded half away from zero. Two
// points over one octave give 2; three over two octaves give 1.5, which rounds to 2; three over
// one octave give 3.
TEST(FreqGraphCurve, PointsPerOctave) {
    struct Case {
        std::vector<double> f;
        int expected;
    } cases[] = {
        {{}, 0},
        {{1000.0}, 0},  // one point: 0, not a division by zero
        {{100.0, 200.0}, 2},
        {{100.0, 200.0, 400.0}, 2},  // 3 / 2 = 1.5 rounds away from zero
        {{100.0, 141.4213562373095, 200.0}, 3},
    };
    for (const Case& c : cases) {
        const YDoubleVec f = Vec(c.f);
        YFreqGraphCurve set;
        // SetCurves would refuse fewer than two points, so those cases query an empty set, which
        // must report 0.
        if (c.f.size() >= 2) {
            const YDoubleVec mag(f.Size());
            CurveInput in;
            in.frequency = &f;
            in.magnitude = &mag;
            ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
        }
        EXPECT_EQ(set.PointsPerOctave(), c.expected) << c.f.size() << " points";
    }
}

TEST(FreqGraphCurve, UndoAfterTwoSmoothingsRestoresEveryBit) {
    const YDoubleVec f = LogAxis(20.0, 20000.0, 48);
    YDoubleVec mag(f.Size()), thd(f.Size());
    for (int i = 0; i < f.Size(); ++i) {
        mag[i] = 80.0 + 3.0 * std::sin(i * 0.7) + 0.1 * i;
        thd[i] = 1.0 + 0.5 * std::cos(i * 1.3);
    }
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.thd = &thd;
    YFreqGraphCurve set;
    ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
    // The set is marked saved so the test can check later that undoing back to this state brings
    // the saved flag back too.
    set.MarkSaved(true);
    std::vector<std::vector<double>> before;
    // Every stored curve, the THD one included, is copied as plain doubles for a bitwise
    // comparison later.
    for (const auto& c : set.Stored()) before.emplace_back(c->values.begin(), c->values.end());

    // Two smoothings in a row; the two undos below expect a snapshot from each.
    EXPECT_TRUE(set.Smooth(3, 1));
    EXPECT_TRUE(set.Smooth(6, 2));
    EXPECT_FALSE(set.IsSaved());
    // memcmp over size·8 bytes compares the doubles' bit patterns, so even a last-bit difference
    // counts. Here the magnitude must have changed.
    EXPECT_NE(std::memcmp(set.Stored()[0]->values.Data(), before[0].data(), before[0].size() * 8), 0);
    // Two undos take back both smoothings in reverse order and return the saved flag to true.
    set.Undo();
    set.Undo();
    EXPECT_TRUE(set.IsSaved());
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(std::memcmp(set.Stored()[k]->values.Data(), before[k].data(), before[k].size() * 8), 0)
            << CurveKindName(set.Stored()[k]->kind);
    // A third Undo has no snapshot left and changes nothing.
    set.Undo();
    EXPECT_EQ(std::memcmp(set.Stored()[0]->values.Data(), before[0].data(), before[0].size() * 8), 0);
}

TEST(FreqGraphCurve, NormalizeAndLevelMoveTheDistortionLevelsToo) {
    const YDoubleVec f = Vec({100, 200, 400, 800});
    const YDoubleVec mag = Vec({80, 84, 86, 82});
    const YDoubleVec thd = Vec({0.0, 1.0, 10.0, 100.0});
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.thd = &thd;
    YFreqGraphCurve set;
    ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 0, true));
    // THD is shown as a dB level against the magnitude. The expectations give 100 % → 0 dB, 10 % →
    // −20 dB and 1 % → −40 dB (84 − 40 = 44), with 0 % put 760 dB down.
    set.SetDistortionPercent(false, false);
    const auto shown = [&](int i) { return set.FindCurve(CurveKind::Thd, false)->values[i]; };
    EXPECT_DOUBLE_EQ(shown(0), 80.0 - 760.0);  // 0 % is the magnitude minus 760 dB
    EXPECT_DOUBLE_EQ(shown(1), 84.0 - 40.0);
    EXPECT_DOUBLE_EQ(shown(3), 82.0);
    // Normalizing at 400 Hz subtracts 86 dB from the magnitude, and the THD level moves with it:
    // 66 − 86 = −20.
    set.NormalizeAt(300.0);  // the first point at or above: 400 Hz
    EXPECT_DOUBLE_EQ(set.FindCurve(CurveKind::Magnitude, true)->values[2], 0.0);
    EXPECT_DOUBLE_EQ(shown(2), -20.0);
    // AddLevel raises magnitude and THD level together: −20 + 6 = −14.
    set.AddLevel(6.0);
    EXPECT_DOUBLE_EQ(shown(2), -14.0);
    // A frequency past the axis clamps to the last point, 800 Hz, whose magnitude becomes 0.
    set.NormalizeAt(1e6);  // above the axis: the last point
    EXPECT_DOUBLE_EQ(set.FindCurve(CurveKind::Magnitude, true)->values[3], 0.0);
    // Back in percent, the 10 % at 400 Hz is unchanged: the level moves shift only the dB view.
    set.SetDistortionPercent(true, false);
    EXPECT_DOUBLE_EQ(shown(2), 10.0);
}

TEST(FreqGraphCurve, DisplayCopiesAreInDegreesAndMilliseconds) {
    const YDoubleVec f = Vec({100, 200, 400, 800});
    const YDoubleVec mag(4);
    const YDoubleVec phase = Vec({3.0, -3.0, 3.0, -3.0});
    const YDoubleVec gd = Vec({0.001, 0.002, 0.003, 0.004});
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.phase = &phase;
    in.groupDelay = &gd;
    YFreqGraphCurve set;
    // Asks for colour slot 2. The phases ±3 rad sit just inside ±π, so neighbouring points jump by
    // 6 rad.
    ASSERT_TRUE(set.SetCurves("x", nullptr, in, nullptr, 2, true));
    // Display copies convert radians to degrees and seconds to milliseconds, so 0.004 s shows as
    // 4.
    EXPECT_DOUBLE_EQ(set.FindCurve(CurveKind::Phase, false)->values[1], -3.0 * 57.29577951308232);
    EXPECT_DOUBLE_EQ(set.FindCurve(CurveKind::GroupDelay, false)->values[3], 4.0);
    // Unwrapping adds 2π where a step exceeds π. The −6 rad step from 3 to −3 turns −3 into 2π − 3
    // ≈ 3.283 rad, about 188.1 degrees.
    set.SetPhaseUnwrapped(true, false);
    EXPECT_NEAR(set.FindCurve(CurveKind::Phase, false)->values[1], (2 * kPi - 3.0) * 57.29577951308232, 1e-9);
    // Colour slot 2 of each family.
    EXPECT_EQ(set.ColourIndex(), 2);
    EXPECT_EQ(set.FindCurve(CurveKind::Magnitude, true)->colour, Rgb(0, 0, 0));
    EXPECT_EQ(set.FindCurve(CurveKind::Phase, false)->colour, Rgb(0xc0, 0, 0xc0));
}

TEST(FreqGraphCurve, SettingsWithoutSampleRateComeFromTheCurrentOnesInOlderForm) {
    const YDoubleVec f = Vec({100, 200});
    const YDoubleVec mag(2);
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    SettingsBlock current = Settings48k();
    // With the stimulus marked as unknown, the analysis kind taken from these settings is expected
    // to fall back to 0.
    current.SetStimulusId(kNoStimulus);
    current.bytes()[2900] = 7;  // beyond the record: not taken
    current.SetAnalysisKind(4);
    YFreqGraphCurve set;
    // A default SettingsBlock has no sample rate, so the current settings passed as the last
    // argument are used instead.
    const SettingsBlock none;
    ASSERT_TRUE(set.SetCurves("x", nullptr, in, &none, 0, true, current));
    EXPECT_EQ(set.Header().settings.SampleRate(), 48000.0);
    EXPECT_EQ(set.Header().settings.Double(2728), 8.0);
    EXPECT_EQ(set.Header().settings.bytes()[2900], 0);
    EXPECT_EQ(set.Header().settings.AnalysisKind(), 0);  // no stimulus: a frequency response
    // The path is the name given to SetCurves, and a set built this way starts unsaved.
    EXPECT_EQ(set.Path(), "x");
    EXPECT_FALSE(set.IsSaved());
}

TEST(FreqGraphCurve, ReplaceCurvesTakesAWholeNewAxisOrNothing) {
    const YDoubleVec f = LogAxis(20.0, 20000.0, 6);
    YDoubleVec mag(f.Size());
    mag.Fill(80.0);
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    YFreqGraphCurve set;
    const SettingsBlock settings = Settings48k();
    ASSERT_TRUE(set.SetCurves("a", nullptr, in, &settings, 0, true));
    // The set is marked saved so the refusals below can be shown to leave the flag alone.
    set.MarkSaved(true);
    const YDoubleVec axis = Vec({50, 100, 200});
    // One replacement vector per stored curve, each three values long to match the new axis.
    std::vector<YDoubleVec> values(set.Stored().size(), Vec({1, 2, 3}));
    std::vector<YDoubleVec> shortValues = values;
    shortValues.back() = Vec({1, 2});
    // Three refusals: one vector shorter than the axis, an axis without distinct ascending
    // frequencies, and a vector count that differs from the stored curves.
    EXPECT_FALSE(set.ReplaceCurves(axis, shortValues));
    EXPECT_FALSE(set.ReplaceCurves(Vec({100, 100, 100}), values));
    EXPECT_FALSE(set.ReplaceCurves(axis, std::vector<YDoubleVec>(1, Vec({1, 2, 3}))));
    // After the refusals the old axis and the saved flag are untouched, so a replace takes effect
    // whole or not at all.
    EXPECT_EQ(set.Frequency().Size(), f.Size());
    EXPECT_TRUE(set.IsSaved());
    // Once accepted, the axis has three points, every stored curve holds its new values, the
    // display copies match that length, and the set is no longer saved.
    ASSERT_TRUE(set.ReplaceCurves(axis, values));
    EXPECT_FALSE(set.IsSaved());
    EXPECT_EQ(set.Frequency().Size(), 3);
    for (std::size_t k = 0; k < set.Stored().size(); ++k) {
        EXPECT_EQ(set.Stored()[k]->values[2], 3.0);
        EXPECT_EQ(set.Display()[k]->values.Size(), 3);
    }
}

}  // namespace
}  // namespace sonbex::curves
