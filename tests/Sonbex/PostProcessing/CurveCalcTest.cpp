/*
 * Checks the curve arithmetic on synthetic log-axis curves with known answers. The functions under
 * test are level and linear conversion, two-curve operations, plain and complex averaging,
 * near/far-field merging with splice smoothing, inversion, resampling of single curves, impedance
 * sets and undoable curve sets, and adding a result to a curve list. Make builds each source from
 * level and phase functions of the frequency. PhaseDiff compares phases modulo 2 pi, so wrapped
 * results can be checked against unwrapped formulas.
 */
#include "Sonbex/PostProcessing/CurveCalc.h"

#include "YLib/YMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace sonbex::postprocessing {
namespace {

constexpr double kPi = std::numbers::pi;
using curves::CurveKind;

// A curve on a logarithmic axis from f1 to f2 at ppo points per octave.
CalcSource Make(double f1, double f2, int ppo, const std::function<double(double)>& level,
                const std::function<double(double)>& phase) {
    // Create is given the two end frequencies and points per octave. Each phase is wrapped before
    // it is stored, so sources look like measured curves and phase-aware code must cope with the
    // jumps.
    CalcSource s;
    YFreqVec axis;
    EXPECT_TRUE(axis.Create(f1, f2, ppo, false, false));
    s.frequency = axis;
    s.magnitude.Resize(axis.Size());
    s.phase.Resize(axis.Size());
    for (int i = 0; i < axis.Size(); ++i) {
        s.magnitude[i] = level(axis[i]);
        s.phase[i] = curves::WrapPhase(phase(axis[i]));
    }
    return s;
}

// Level ripples 3 dB around 80 dB as a sine of ln f. Delay is the phase of a 0.1 ms delay, for
// example -0.628 rad at 1 kHz, and it wraps many times up to 20 kHz.
double Level(double f) { return 80.0 + 3.0 * std::sin(std::log(f)); }
double Delay(double f) { return -2.0 * kPi * f * 1e-4; }

// The difference of two phases as an angle in (-pi, pi].
double PhaseDiff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

// Amplitude conversion uses 20 dB per decade, so 20 dB gives 10. The linear value is capped at
// exp(30), about 1.07e13, which is why 1000 dB does not give 1e50. It is floored at 1e-38. In the
// other direction, 0 maps to -760 dB, anything huge maps to +760 dB, and 2 gives 6.0206 dB.
TEST(CurveCalc, LevelConversionsClampAtTheirEnds) {
    EXPECT_EQ(LevelToLinear(0.0), 1.0);
    EXPECT_NEAR(LevelToLinear(20.0), 10.0, 1e-12);
    EXPECT_DOUBLE_EQ(LevelToLinear(1000.0), std::exp(30.0));
    EXPECT_EQ(LevelToLinear(-1000.0), 1e-38);
    EXPECT_EQ(LinearToLevel(0.0), -760.0);
    EXPECT_EQ(LinearToLevel(1e50), 760.0);
    EXPECT_NEAR(LinearToLevel(2.0), 6.0205999132796, 1e-12);
}

// Each operation is applied to curve a with itself. Add doubles the amplitude (+6.0206 dB) and
// keeps the phase. Divide gives 0 dB and 0 rad. Multiply doubles the dB value, and its phase is
// not checked.
TEST(CurveCalc, TwoCurveTable) {
    const CalcSource a = Make(20, 20000, 24, Level, Delay);
    struct Case {
        CurveOperation op;
        std::function<double(double)> level;  // expected, of the frequency
        bool samePhase;                       // else 0 rad
    };
    const Case cases[] = {
        {CurveOperation::Add, [](double f) { return Level(f) + 6.020599913279624; }, true},
        {CurveOperation::Divide, [](double) { return 0.0; }, false},
        {CurveOperation::Multiply, [](double f) { return 2 * Level(f); }, false},
    };
    for (const Case& c : cases) {
        CalcResult r;
        ASSERT_TRUE(CalcTwoCurves(a, a, c.op, r)) << CurveOperationCaption(c.op);
        ASSERT_EQ(r.frequency.Size(), a.frequency.Size());
        for (int i = 0; i < r.frequency.Size(); ++i) {
            const double f = r.frequency[i];
            EXPECT_NEAR(r.magnitude[i], c.level(f), 1e-9) << CurveOperationCaption(c.op) << " at " << f;
            if (c.op == CurveOperation::Multiply) continue;
            const double expected = c.samePhase ? a.phase[i] : 0.0;
            EXPECT_NEAR(PhaseDiff(r.phase[i], expected), 0.0, 1e-9)
                << CurveOperationCaption(c.op) << " at " << f;
        }
    }
    CalcResult r;
    ASSERT_TRUE(CalcTwoCurves(a, a, CurveOperation::Subtract, r));
    // Subtracting a curve from itself leaves zero amplitude, which lands on the -760 dB floor at
    // every point.
    for (int i = 0; i < r.frequency.Size(); ++i) EXPECT_EQ(r.magnitude[i], -760.0);
}

// The result axis runs from the lower start (20 Hz) to the higher stop (20 kHz) at the finer 24
// points per octave. Outside a curve's own range, its end value is held, so adding two 0 dB curves
// gives +6.02 dB at every point, including 20 to 100 Hz and 1 to 20 kHz.
TEST(CurveCalc, CurvesWithDifferentRangesHoldTheirEndValues) {
    const CalcSource low = Make(
        20, 1000, 12, [](double) { return 0.0; }, [](double) { return 0.0; });
    const CalcSource high = Make(
        100, 20000, 24, [](double) { return 0.0; }, [](double) { return 0.0; });
    CalcResult r;
    ASSERT_TRUE(CalcTwoCurves(low, high, CurveOperation::Add, r));
    EXPECT_DOUBLE_EQ(r.frequency[0], 20.0);
    EXPECT_DOUBLE_EQ(r.frequency[r.frequency.Size() - 1], 20000.0);
    EXPECT_EQ(AxisPointsPerOctave(r.frequency), 24);
    for (int i = 0; i < r.frequency.Size(); ++i) EXPECT_NEAR(r.magnitude[i], 6.020599913279624, 1e-9);
}

// A one-point curve and a curve whose two ends are equal are both refused by CalcTwoCurves, in
// either argument position. AverageCurves fails when any source is degenerate, and it also fails
// for a single source in complex mode.
TEST(CurveCalc, DegenerateInputsAreRefused) {
    CalcSource one;
    one.frequency.Resize(1);
    one.frequency[0] = 100;
    one.magnitude.Resize(1);
    one.phase.Resize(1);
    CalcSource equalEnds = one;
    equalEnds.frequency.Resize(2);
    equalEnds.frequency[0] = equalEnds.frequency[1] = 100;
    equalEnds.magnitude.Resize(2);
    equalEnds.phase.Resize(2);
    const CalcSource good = Make(20, 20000, 24, Level, Delay);
    CalcResult r;
    EXPECT_FALSE(CalcTwoCurves(good, one, CurveOperation::Add, r));
    EXPECT_FALSE(CalcTwoCurves(equalEnds, good, CurveOperation::Add, r));
    const CalcSource* three[] = {&good, &good, &equalEnds};
    EXPECT_FALSE(AverageCurves(three, false, r));
    const CalcSource* single[] = {&good};
    EXPECT_FALSE(AverageCurves(single, true, r));
}

// Two flat 70 dB curves with constant phases are averaged. Complex averaging of curves 180 degrees
// apart cancels them to below -200 dB, while plain averaging keeps 70 dB. At +179 and -179
// degrees, both modes give pi rather than 0. The complex sum of unit vectors at plus and minus 179
// degrees has length cos(1 degree), so its level is 70 + 20 log10(cos 1 degree), about 69.9987 dB.
TEST(CurveCalc, AverageTable) {
    const auto flat = [](double) { return 70.0; };
    const auto p = [](double phase) { return [phase](double) { return phase; }; };
    struct Case {
        const char* name;
        double phaseA, phaseB;  // radians
        bool complex;
        double level;  // expected dB; NAN: below -200 dB
        double phase;  // expected (mod 2 pi)
    };
    const Case cases[] = {
        {"180 apart, complex", 0.3, 0.3 + kPi, true, NAN, 0.0},
        {"180 apart, plain", 0.3, 0.3 + kPi, false, 70.0, NAN},  // either quarter turn
        {"+179 and -179, plain", 179 * kPi / 180, -179 * kPi / 180, false, 70.0, kPi},
        {"+179 and -179, complex", 179 * kPi / 180, -179 * kPi / 180, true,
         70.0 + 20 * std::log10(std::cos(kPi / 180)), kPi},
    };
    for (const Case& c : cases) {
        const CalcSource a = Make(20, 20000, 12, flat, p(c.phaseA));
        const CalcSource b = Make(20, 20000, 12, flat, p(c.phaseB));
        const CalcSource* both[] = {&a, &b};
        CalcResult r;
        ASSERT_TRUE(AverageCurves(both, c.complex, r)) << c.name;
        for (int i = 0; i < r.frequency.Size(); ++i) {
            if (std::isnan(c.level)) {
                EXPECT_LT(r.magnitude[i], -200.0) << c.name;
                continue;
            }
            EXPECT_NEAR(r.magnitude[i], c.level, 1e-9) << c.name;
            // For the plain case 180 degrees apart, the phase may be either quarter turn, so it is
            // not checked.
            if (std::isnan(c.phase)) continue;
            EXPECT_NEAR(PhaseDiff(r.phase[i], c.phase), 0.0, 1e-9) << c.name;
        }
    }
}

// In metres (fields value and nearField), 2 m gives 20 log10 2 = +6.0206 dB and 1 m gives 0 dB. A
// near-field area of 100 gives -37.01 dB, and setting the fourth field adds 6.02 dB to that,
// giving -30.99 dB. An area of 0 hits the -760 dB floor.
TEST(CurveCalc, MergeLevelCorrections) {
    struct Case {
        MergeSource source;
        double dB;
    };
    const Case cases[] = {
        {{nullptr, true, false, false, 100.0}, -37.01276},  // 20 log10(4 / 0.056419)
        {{nullptr, true, false, true, 100.0}, -30.99216},  {{nullptr, false, false, false, 2.0}, 6.0206},
        {{nullptr, false, false, false, 1.0}, 0.0},        {{nullptr, true, false, false, 0.0}, -760.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MergeLevelCorrection(c.source), c.dB, 1e-4)
            << c.source.value << (c.source.nearField ? " cm2" : " m");
}

TEST(CurveCalc, MergeSplicesNearAndFarFieldAndCorrectsThePathDelay) {
    // The far-field phase holds a path delay of (d - 1) / c = 1 / 343.3 s, about 2.913 ms.
    // MergeCurves must remove that delay, so above the splice the phase comes out as about 0 rad.
    constexpr double c = 343.3, d = 2.0;
    const CalcSource nearField = Make(
        20, 2000, 24, [](double) { return 100.0; }, [](double) { return 0.2; });
    const CalcSource farField = Make(
        100, 3000, 24, [](double) { return 70.0; }, [](double f) { return -2 * kPi * f * (d - 1) / c; });
    const MergeSource sources[] = {{&nearField, true, false, false, 100.0},
                                   {&farField, false, false, false, d}};
    MergeOptions options;
    // Below 300 Hz, the result is the near-field curve corrected by -37.01 dB with its 0.2 rad
    // phase kept. From 300 Hz up, it is the far-field curve raised by 6.02 dB for 2 m.
    options.splice = true;
    options.spliceFrequency = 300.0;
    options.speedOfSound = c;
    CalcResult plain;
    ASSERT_TRUE(MergeCurves(sources, options, plain));
    for (int i = 0; i < plain.frequency.Size(); ++i) {
        const double f = plain.frequency[i];
        if (f < 300.0) {
            EXPECT_NEAR(plain.magnitude[i], 100.0 - 37.01276, 1e-4) << f;
            EXPECT_NEAR(plain.phase[i], 0.2, 1e-9) << f;
        } else {
            EXPECT_NEAR(plain.magnitude[i], 70.0 + 6.0206, 1e-4) << f;
            EXPECT_NEAR(PhaseDiff(plain.phase[i], 0.0), 0.0, 1e-6) << f;
        }
    }

    // Smoothing replaces only the points strictly between SpliceRange's low and high indices. Each
    // of them is set to a log-frequency interpolation between the plain values at those two ends.
    // The limits 267.27 and 336.74 Hz are 300 / 2^(1/6) and 300 * 2^(1/6), which is a sixth of an
    // octave on each side of the splice.
    options.smooth = true;
    CalcResult smooth;
    ASSERT_TRUE(MergeCurves(sources, options, smooth));
    int low = 0, high = 0;
    ASSERT_TRUE(SpliceRange(smooth.frequency, 300.0, low, high));
    const double* f = smooth.frequency.Data();
    // The end points are the first at or above 267.27 and 336.74 Hz; only
    // the points strictly between them change.
    EXPECT_GE(f[low], 267.27);
    // This check also requires low > 0, so that low - 1 is a valid index.
    EXPECT_LT(f[low - 1], 267.27);
    EXPECT_GE(f[high], 336.74);
    EXPECT_LT(f[high - 1], 336.74);
    EXPECT_GT(high - low, 2);
    for (int i = 0; i < smooth.frequency.Size(); ++i) {
        const bool inside = i > low && i < high;
        if (inside) {
            EXPECT_TRUE(f[i] > 267.27 && f[i] < 336.74) << f[i];
        }
        if (!inside) {
            EXPECT_EQ(smooth.magnitude[i], plain.magnitude[i]) << f[i];
        } else {
            EXPECT_NEAR(smooth.magnitude[i],
                        InterpolateLog(f[i], f[low], plain.magnitude[low], f[high], plain.magnitude[high]),
                        1e-9)
                << f[i];
        }
    }

    // MergeCurves needs more than one source, so a single near-field source is refused.
    const MergeSource one[] = {{&nearField, true, false, false, 100.0}};
    EXPECT_FALSE(MergeCurves(one, options, plain));
}

// Both sources are marked reversed, which adds pi to each. They stay in phase with each other, so
// the sum is twice the amplitude (+6.02 dB) with a phase of plus or minus pi.
TEST(CurveCalc, MergeWithReversedPhaseAddsHalfATurn) {
    const CalcSource a = Make(
        20, 2000, 12, [](double) { return 0.0; }, [](double) { return 0.0; });
    const MergeSource sources[] = {{&a, false, true, false, 1.0}, {&a, false, true, false, 1.0}};
    CalcResult r;
    ASSERT_TRUE(MergeCurves(sources, MergeOptions{}, r));
    for (int i = 0; i < r.frequency.Size(); ++i) {
        EXPECT_NEAR(r.magnitude[i], 6.020599913279624, 1e-9);
        EXPECT_NEAR(std::fabs(r.phase[i]), kPi, 1e-9);
    }
}

// InvertCurve mirrors the level about its value at the first axis point at or above the centre
// frequency, which comes out as exactly 0 dB there. It negates the phase. Centres of 10 Hz and 30
// kHz lie outside 20 to 20000 Hz and give OutOfRange.
TEST(CurveCalc, InvertPassesZeroDecibelsAtTheCentre) {
    const CalcSource s = Make(
        20, 20000, 24, [](double f) { return 85.0 + 4 * std::sin(std::log(f)); }, Delay);
    CalcResult r;
    ASSERT_EQ(InvertCurve(s, 1000.0, r), InvertStatus::Ok);
    int i0 = 0;
    while (s.frequency[i0] < 1000.0) ++i0;
    EXPECT_EQ(r.magnitude[i0], 0.0);
    for (int i = 0; i < s.frequency.Size(); ++i) {
        EXPECT_NEAR(r.magnitude[i], -(s.magnitude[i] - s.magnitude[i0]), 1e-9);
        EXPECT_NEAR(PhaseDiff(r.phase[i], -s.phase[i]), 0.0, 1e-9);
    }
    EXPECT_EQ(InvertCurve(s, 10.0, r), InvertStatus::OutOfRange);
    EXPECT_EQ(InvertCurve(s, 30000.0, r), InvertStatus::OutOfRange);
    EXPECT_EQ(InvertRangeMessage(20, 20000),
              "The frequency is out of range ! \n\nThe range is 20.0 to 20000.0 Hz ");
}

TEST(CurveCalc, ResamplingACurveLinearInLogFrequencyReproducesIt) {
    YFreqVec oldAxis, newAxis;
    ASSERT_TRUE(oldAxis.Create(20, 20000, 12, false, false));
    ASSERT_TRUE(newAxis.Create(31.5, 16000, 48, false, false));
    const auto line = [](double f) { return 3.0 + 2.0 * std::log(f); };
    YDoubleVec level(oldAxis.Size()), phase(oldAxis.Size());
    for (int i = 0; i < oldAxis.Size(); ++i) {
        level[i] = line(oldAxis[i]);
        phase[i] = curves::WrapPhase(-4.0 * std::log(oldAxis[i]));
    }
    YDoubleVec out, outPhase;
    ASSERT_TRUE(ResampleCurve(oldAxis, level, CurveKind::Magnitude, 12, newAxis, out));
    ASSERT_TRUE(ResampleCurve(oldAxis, phase, CurveKind::Phase, 12, newAxis, outPhase));
    ASSERT_EQ(out.Size(), newAxis.Size());
    for (int i = 0; i < newAxis.Size(); ++i) {
        EXPECT_NEAR(out[i], line(newAxis[i]), 1e-9) << newAxis[i];
        EXPECT_NEAR(PhaseDiff(outPhase[i], -4.0 * std::log(newAxis[i])), 0.0, 1e-9) << newAxis[i];
    }
}

// An impedance set onto a coarser axis: magnitudes linear in log f (a line
// in log f stays exact), phases through their unwrapped form, the loaded
// pair alike; the original range and resolution give the values back.
TEST(CurveCalc, ResampleImpedanceTakesBothCurvesOntoTheNewAxis) {
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(10, 10000, 24, false, false));
    const auto line = [](double f) { return 6.0 + 2.0 * std::log(f); };
    const auto phase = [](double f) { return -3.0 * std::log(f); };  // wraps many times
    curves::ImpedanceSet set;
    set.frequency = axis;
    set.hasLoaded = true;
    for (YDoubleVec* v : {&set.magnitude, &set.phase, &set.loadedMagnitude, &set.loadedPhase})
        v->Resize(axis.Size());
    for (int i = 0; i < axis.Size(); ++i) {
        set.magnitude[i] = line(axis[i]);
        set.loadedMagnitude[i] = 2.0 * line(axis[i]);
        set.phase[i] = set.loadedPhase[i] = curves::WrapPhase(phase(axis[i]));
    }
    // A 5 Hz start lies below the set's 10 Hz start, so the request is refused with the
    // start-too-low message.
    EXPECT_EQ(CheckResolution(set.frequency, {5, 1000, 6}), kRescaleStartTooLow);

    // Resampling onto the set's own axis gives back the original magnitudes.
    curves::ImpedanceSet same = set;
    ASSERT_TRUE(ResampleImpedance(same, {10, 10000, 24}));
    ASSERT_EQ(same.frequency.Size(), axis.Size());
    for (int i = 0; i < axis.Size(); ++i) EXPECT_NEAR(same.magnitude[i], set.magnitude[i], 1e-9);

    // On the coarse 100 to 1000 Hz, 3 points-per-octave axis, both magnitude curves and both
    // wrapped phases must still follow their formulas.
    ASSERT_TRUE(ResampleImpedance(set, {100, 1000, 3}));
    YFreqVec coarse;
    ASSERT_TRUE(coarse.Create(100, 1000, 3, false, false));
    ASSERT_EQ(set.frequency.Size(), coarse.Size());
    for (int i = 0; i < coarse.Size(); ++i) {
        EXPECT_NEAR(set.magnitude[i], line(coarse[i]), 1e-9) << coarse[i];
        EXPECT_NEAR(set.loadedMagnitude[i], 2.0 * line(coarse[i]), 1e-9) << coarse[i];
        EXPECT_NEAR(PhaseDiff(set.phase[i], phase(coarse[i])), 0.0, 1e-9) << coarse[i];
        EXPECT_NEAR(PhaseDiff(set.loadedPhase[i], phase(coarse[i])), 0.0, 1e-9) << coarse[i];
    }
}

// ResampleSet must refuse axes outside the stored range, replace the axis of every stored curve,
// and clear the saved flag. Two Undo calls then restore both the original axis and the saved
// state, which shows that each resample is one undo step.
TEST(CurveCalc, ResampleSetReplacesTheAxisAndUndoes) {
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(20, 20000, 24, false, false));
    YDoubleVec mag(axis.Size());
    for (int i = 0; i < axis.Size(); ++i) mag[i] = Level(axis[i]);
    curves::CurveInput in;
    in.frequency = &axis;
    in.magnitude = &mag;
    curves::YFreqGraphCurve set;
    ASSERT_TRUE(set.SetCurves("a", nullptr, in, nullptr, 0, true));
    set.MarkSaved(true);
    const YDoubleVec before = set.Stored()[1]->values;

    // A 10 Hz start is below 20 Hz, 30 kHz is above 20 kHz, and 1000 is above 500, so each gets
    // its own message. A valid range gives an empty string.
    EXPECT_EQ(CheckResolution(set, {10, 1000, 12}), kRescaleStartTooLow);
    EXPECT_EQ(CheckResolution(set, {20, 30000, 12}), kRescaleStopTooHigh);
    EXPECT_EQ(CheckResolution(set, {1000, 500, 12}), kRescaleStartAboveStop);
    EXPECT_EQ(CheckResolution(set, {20, 20000, 24}), "");

    ASSERT_TRUE(ResampleSet(set, {20, 20000, 24}));
    EXPECT_FALSE(set.IsSaved());
    ASSERT_EQ(set.Frequency().Size(), axis.Size());
    for (int i = 0; i < axis.Size(); ++i) EXPECT_NEAR(set.Stored()[0]->values[i], mag[i], 1e-9);

    ASSERT_TRUE(ResampleSet(set, {100, 1000, 6}));
    EXPECT_EQ(set.PointsPerOctave(), 6);
    for (const auto& c : set.Stored()) EXPECT_EQ(c->values.Size(), set.Frequency().Size());
    set.Undo();
    set.Undo();
    EXPECT_TRUE(set.IsSaved());
    ASSERT_EQ(set.Frequency().Size(), axis.Size());
    for (int i = 0; i < axis.Size(); ++i) EXPECT_EQ(set.Stored()[1]->values[i], before[i]);
}

// AddResult appends exactly one set under the given title. The stimulus id becomes kNoStimulus
// even though the current settings carry 3. SourceFromSet reads back the same magnitude and phase.
TEST(CurveCalc, AddResultMakesASetWithoutStimulus) {
    const CalcSource a = Make(20, 20000, 24, Level, Delay);
    CalcResult r;
    ASSERT_TRUE(CalcTwoCurves(a, a, CurveOperation::Add, r));
    curves::FreqCurveList graph;
    curves::SettingsBlock current;
    current.SetSampleRate(48000.0);
    current.SetStimulusId(3);
    ASSERT_TRUE(AddResult(graph, "Untitled", r, current));
    ASSERT_EQ(graph.Size(), 1u);
    EXPECT_EQ(graph[0].Title(), "Untitled");
    EXPECT_EQ(graph[0].Header().settings.StimulusId(), curves::kNoStimulus);
    CalcSource back;
    ASSERT_TRUE(SourceFromSet(graph[0], back));
    for (int i = 0; i < r.frequency.Size(); ++i) {
        EXPECT_NEAR(back.magnitude[i], r.magnitude[i], 1e-12);
        EXPECT_NEAR(PhaseDiff(back.phase[i], r.phase[i]), 0.0, 1e-9);
    }
}

}  // namespace
}  // namespace sonbex::postprocessing
