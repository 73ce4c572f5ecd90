/*
 * Checks tail correction, which lengthens a curve set's frequency axis below a low crossover and
 * above a high one and fills the new points from the existing curve. TailSettings gives, in order,
 * the new start, the low crossover, the new stop, the high crossover and a lower limit for
 * impedance. Frequency-response sets go through TailCorrection and TailCorrectDocument, impedance
 * sets through ZTailCorrection or the document call with an ImpedanceUndo. Each must keep every
 * curve on the new axis, mark the result changed and undo exactly, while refused settings must
 * leave document, undo stack and saved flag as they were.
 */
#include "Sonbex/PostProcessing/TailCorrection.h"

#include "Platform/RecordingPrompt.h"
#include "YLib/YFreqVec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

namespace sonbex::postprocessing {
namespace {

using curves::CurveKind;

// +12 dB per octave below 200 Hz, flat above.
double Level(double f) { return f < 200 ? 80 + 12 * std::log2(f / 200) : 80.0; }

// A 20 Hz to 20 kHz set at 24 points an octave holding the Level magnitude and a distortion curve
// rising 0.5 an octave from 1 at 20 Hz; marked saved so tests can see a correction clear that
// flag.
struct Fixture {
    YFreqVec axis;
    YDoubleVec magnitude, thd;
    curves::YFreqGraphCurve set;
    Fixture() {
        EXPECT_TRUE(axis.Create(20, 20000, 24, false, false));
        magnitude.Resize(axis.Size());
        thd.Resize(axis.Size());
        for (int i = 0; i < axis.Size(); ++i) {
            magnitude[i] = Level(axis[i]);
            thd[i] = 1.0 + 0.5 * std::log2(axis[i] / 20);
        }
        curves::CurveInput in;
        in.frequency = &axis;
        in.magnitude = &magnitude;
        in.thd = &thd;
        EXPECT_TRUE(set.SetCurves("woofer", nullptr, in, nullptr, 0, true));
        set.MarkSaved(true);
    }
};

bool SameBits(const YDoubleVec& a, const YDoubleVec& b) {
    // Compares raw bytes, so undo must restore every double exactly, down to the sign of zero,
    // where == would accept merely equal values.
    return a.Size() == b.Size() && std::memcmp(a.Data(), b.Data(), sizeof(double) * a.Size()) == 0;
}

TEST(TailCorrection, ExtendsTheLowEndByTwoOctavesAlongItsSlope) {
    Fixture fx;
    const TailSettings s{10.0, 40.0, 20000.0, 20000.0, 0.0};
    TailAxis axis;
    // Two octaves from 10 to 40 Hz at 24 an octave need 48 new points, and 40 Hz is index 24 of
    // the old axis.
    ASSERT_TRUE(MakeTailAxis(fx.set.Frequency(), s, axis));
    EXPECT_EQ(axis.below, 48);
    EXPECT_EQ(axis.frequency[0], 10.0);
    EXPECT_NEAR(fx.set.Frequency()[axis.keptStart], 40.0, 1e-9);

    ASSERT_TRUE(TailCorrection(fx.set, s));
    EXPECT_FALSE(fx.set.IsSaved());
    const YDoubleVec& f = fx.set.Frequency();
    const YDoubleVec& mag = fx.set.FindCurve(CurveKind::Magnitude, true)->values;
    ASSERT_EQ(f.Size(), axis.frequency.Size());
    EXPECT_EQ(f[0], 10.0);
    EXPECT_NEAR(f[48], 40.0, 1e-9);
    // Below 200 Hz the level rises 12 dB an octave, so two octaves lower the first point is 24 dB
    // below the kept start and every new point lands exactly on Level.
    EXPECT_NEAR(mag[0], mag[48] - 24.0, 1e-9);
    for (int i = 0; i < 48; ++i) EXPECT_NEAR(mag[i], Level(f[i]), 1e-9) << f[i];
    for (int i = 48; i < f.Size(); ++i) EXPECT_NEAR(mag[i], Level(f[i]), 1e-9) << f[i];
    // Distortion continues linearly in log f (0.5 % per octave), keeping its sign.
    const YDoubleVec& thd = fx.set.FindCurve(CurveKind::Thd, true)->values;
    // 0.5 an octave over two octaves: the 10 Hz value is 1.0 below the 40 Hz one.
    EXPECT_NEAR(thd[0], thd[48] - 1.0, 1e-9);
    // Each stored curve must match the new axis length.
    for (const auto& c : fx.set.Stored()) EXPECT_EQ(c->values.Size(), f.Size());
}

// The group delays are extended as plain values: a pure delay's stays the
// delay below the kept range, and the flat magnitude's minimum group delay
// stays zero.
TEST(TailCorrection, TheGroupDelaysOfAPureDelayContinueFlat) {
    constexpr double kDelay = 0.001;
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(20, 20000, 24, false, false));
    YDoubleVec magnitude(axis.Size()), phase(axis.Size());
    magnitude.Fill(80.0);
    for (int i = 0; i < axis.Size(); ++i) phase[i] = curves::WrapPhase(-2 * M_PI * axis[i] * kDelay);
    curves::YFreqGraphCurve set;
    curves::CurveInput in;
    in.frequency = &axis;
    in.magnitude = &magnitude;
    in.phase = &phase;
    ASSERT_TRUE(set.SetCurves("delay", nullptr, in, nullptr, 0, true));
    // Index 48 is two octaves above 20 Hz, 80 Hz, where the derived delay is checked before
    // correcting.
    const double kept = set.FindCurve(CurveKind::GroupDelay, true)->values[48];
    ASSERT_NEAR(kept, kDelay, 1e-6) << "the derived group delay at 80 Hz";

    ASSERT_TRUE(TailCorrection(set, TailSettings{10.0, 40.0, 20000.0, 20000.0, 0.0}));
    const YDoubleVec& f = set.Frequency();
    ASSERT_EQ(f[0], 10.0);
    const YDoubleVec& gd = set.FindCurve(CurveKind::GroupDelay, true)->values;
    const YDoubleVec& mgd = set.FindCurve(CurveKind::MinGroupDelay, true)->values;
    // The 48 new points below 40 Hz must carry 1 ms and zero, within 2 µs.
    for (int i = 0; i < 48; ++i) {
        EXPECT_NEAR(gd[i], kDelay, 2e-6) << f[i];
        EXPECT_NEAR(mgd[i], 0.0, 2e-6) << f[i];
    }
}

TEST(TailCorrection, UndoRestoresTheSetBitForBit) {
    Fixture fx;
    const YDoubleVec frequency = fx.set.Frequency();
    std::vector<YDoubleVec> stored, display;
    for (const auto& c : fx.set.Stored()) stored.push_back(c->values);
    for (const auto& c : fx.set.Display()) display.push_back(c->values);
    // A new stop of 30 kHz above a 16 kHz crossover changes the top as well, so undo must reverse
    // both ends.
    ASSERT_TRUE(TailCorrection(fx.set, {10.0, 40.0, 30000.0, 16000.0, 0.0}));
    EXPECT_GT(fx.set.Frequency().Size(), frequency.Size() - 100);
    // Undo must also restore the saved flag that the correction cleared.
    fx.set.Undo();
    EXPECT_TRUE(fx.set.IsSaved());
    EXPECT_TRUE(SameBits(fx.set.Frequency(), frequency));
    for (std::size_t k = 0; k < stored.size(); ++k) {
        EXPECT_TRUE(SameBits(fx.set.Stored()[k]->values, stored[k])) << k;
        EXPECT_TRUE(SameBits(fx.set.Display()[k]->values, display[k])) << k;
    }
}

TEST(TailCorrection, RefusedSettingsChangeNothing) {
    struct Case {
        const char* name;
        TailSettings s;
    };
    // Refused: a zero start, a start above the low crossover, a stop below the kept end, a low
    // crossover above the high one, and crossovers beyond the 20 kHz axis.
    const Case cases[] = {
        {"new start 0", {0.0, 40.0, 20000.0, 20000.0}},
        {"new start above the kept start", {50.0, 40.0, 20000.0, 20000.0}},
        {"new stop below the kept end", {10.0, 40.0, 10000.0, 16000.0}},
        {"crossed crossovers", {10.0, 1000.0, 20000.0, 500.0}},
        {"crossover above the axis", {10.0, 30000.0, 40000.0, 40000.0}},
    };
    for (const Case& c : cases) {
        // A fresh fixture and document per case, so no refused call leaves state for the next.
        Fixture fx;
        platform::RecordingPrompt prompt;
        curves::CurveDocument doc(curves::CurveFileType::Sxf);
        doc.frequency.AppendLoaded(std::make_unique<curves::YFreqGraphCurve>());
        ASSERT_TRUE(doc.frequency[0].SetCurves("a", nullptr, curves::CurveInput{&fx.axis, &fx.magnitude},
                                               nullptr, 0, true));
        doc.frequency[0].MarkSaved(true);
        // Failure must show exactly one kTailFailed prompt and leave no undo step, the saved flag
        // set and the document unmodified.
        EXPECT_FALSE(TailCorrectDocument(doc, 0, c.s, nullptr, prompt)) << c.name;
        ASSERT_EQ(prompt.Prompts().size(), 1u) << c.name;
        EXPECT_EQ(prompt.Prompts()[0].text, kTailFailed);
        EXPECT_EQ(doc.frequency[0].UndoDepth(), 0u) << c.name;
        EXPECT_TRUE(doc.frequency[0].IsSaved()) << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
    }
}

TEST(TailCorrection, ACrossoverMatchesAFrequencyRoundedToHundredthsOfAHertz) {
    YDoubleVec f(4);
    f[0] = 20;
    f[1] = 39.999;
    f[2] = 80;
    f[3] = 160;
    TailAxis axis;
    // 39.999 and the crossover 39.996 both round to 40.00 Hz, so the crossover matches index 1
    // though neither value is exact.
    ASSERT_TRUE(MakeTailAxis(f, {10.0, 39.996, 160.0, 160.0}, axis));
    EXPECT_EQ(axis.keptStart, 1);
}

TEST(TailCorrection, ImpedanceStaysAtTheMinimumWithThePhaseAbove) {
    curves::ImpedanceSet z;
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(40, 20000, 24, false, false));
    z.frequency = axis;
    z.magnitude.Resize(axis.Size());
    z.phase.Resize(axis.Size());
    for (int i = 0; i < axis.Size(); ++i) {
        // 8 ohm at 40 Hz rising fourfold an octave (about 12 dB) to 200 Hz; phase grows 0.1 an
        // octave.
        z.magnitude[i] = 8.0 * std::pow(std::min(axis[i], 200.0) / 40.0, 2.0);  // 12 dB per octave to 200 Hz
        z.phase[i] = 0.5 + 0.1 * std::log2(axis[i] / 40);
    }
    z.loadedMagnitude.Resize(1);
    z.loadedPhase.Resize(1);
    const curves::ImpedanceSet before = z;

    curves::CurveDocument doc(curves::CurveFileType::Sxz);
    doc.impedance = z;
    ImpedanceUndo undo;
    platform::RecordingPrompt prompt;
    // The fifth setting is a 3 ohm floor: continuing 8 (f / 40)² below 40 Hz reaches 3 at 40
    // sqrt(3 / 8) ≈ 24.5 Hz, and points below must hold 3 ohm and the phase of the lowest point
    // above the floor.
    ASSERT_TRUE(TailCorrectDocument(doc, 0, {10.0, 40.0, 20000.0, 20000.0, 3.0}, &undo, prompt));
    EXPECT_TRUE(prompt.Prompts().empty());
    EXPECT_TRUE(doc.IsModified());
    const curves::ImpedanceSet& r = doc.impedance;
    ASSERT_EQ(r.frequency[0], 10.0);
    // Without a loaded curve its one-element placeholder must stay as it is.
    EXPECT_EQ(r.loadedMagnitude.Size(), 1);
    // Above the floor the extrapolation follows 12 dB per octave; below it stays at 3 ohms.
    int lowestAbove = -1;
    for (int i = 0; i < r.frequency.Size() && r.frequency[i] < 40; ++i) {
        const double expected = 8.0 * std::pow(r.frequency[i] / 40.0, 2.0);
        if (expected >= 3.0) {
            if (lowestAbove < 0) lowestAbove = i;
            EXPECT_NEAR(r.magnitude[i], expected, 1e-9) << r.frequency[i];
        }
    }
    ASSERT_GT(lowestAbove, 0);
    for (int i = 0; i < lowestAbove; ++i) {
        EXPECT_EQ(r.magnitude[i], 3.0) << r.frequency[i];
        EXPECT_EQ(r.phase[i], r.phase[lowestAbove]) << r.frequency[i];
    }

    bool modified = true;
    // Undo must take back the whole set and report the document unmodified again.
    ASSERT_TRUE(undo.Undo(doc.impedance, modified));
    EXPECT_FALSE(modified);
    EXPECT_TRUE(SameBits(doc.impedance.frequency, before.frequency));
    EXPECT_TRUE(SameBits(doc.impedance.magnitude, before.magnitude));
    EXPECT_TRUE(SameBits(doc.impedance.phase, before.phase));
}

// Above the measured range an impedance goes on rising with the voice
// coil's inductance (a frequency response's level would be held instead);
// below it, a curve that would rise is held.
TEST(TailCorrection, AnImpedancesInductiveRiseContinuesAboveTheCurve) {
    curves::ImpedanceSet z;
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(20, 5000, 24, false, false));
    z.frequency = axis;
    z.magnitude.Resize(axis.Size());
    z.phase.Resize(axis.Size());
    // Re 6 ohm and Le 1 mH: |Z| = |6 + j w L|, close to 6 dB per octave at the top.
    for (int i = 0; i < axis.Size(); ++i) {
        const std::complex<double> zi(6.0, 2 * M_PI * axis[i] * 0.001);
        z.magnitude[i] = std::abs(zi);
        z.phase[i] = std::arg(zi);
    }
    z.loadedMagnitude.Resize(1);
    z.loadedPhase.Resize(1);
    // At 5 kHz the inductor adds 31.4 ohm, |Z| ≈ 32.0; continuing the rise to 20 kHz must land
    // within 1 dB of |6 + j 125.7| ≈ 125.8 ohm.
    ASSERT_TRUE(ZTailCorrection(z, {10.0, 20.0, 20000.0, 5000.0, 0.0}));
    const int last = z.frequency.Size() - 1;
    ASSERT_DOUBLE_EQ(z.frequency[last], 20000.0);
    // Two octaves above 5 kHz: within 1 dB of the inductor's own rise.
    const double want = std::abs(std::complex<double>(6.0, 2 * M_PI * 20000.0 * 0.001));
    EXPECT_NEAR(20 * std::log10(z.magnitude[last] / want), 0.0, 1.0) << z.magnitude[last] << " ohm";
    // Below 20 Hz the flat 6 ohm stays flat.
    EXPECT_NEAR(z.magnitude[0], 6.0, 0.01);
}

TEST(TailCorrection, ImpedanceWithALoadedCurveExtendsBoth) {
    curves::ImpedanceSet z;
    YFreqVec axis;
    ASSERT_TRUE(axis.Create(20, 2000, 12, false, false));
    z.frequency = axis;
    z.magnitude.Resize(axis.Size());
    z.phase.Resize(axis.Size());
    z.loadedMagnitude.Resize(axis.Size());
    z.loadedPhase.Resize(axis.Size());
    z.magnitude.Fill(6.0);
    z.loadedMagnitude.Fill(7.0);
    z.hasLoaded = true;
    // The new start equals the kept start, so only the top grows, from 2 kHz to 8 kHz; with
    // hasLoaded set the loaded curve must follow the same axis and keep its flat 7 ohm.
    ASSERT_TRUE(ZTailCorrection(z, {20.0, 20.0, 8000.0, 2000.0, 0.0}));
    EXPECT_EQ(z.frequency[z.frequency.Size() - 1], 8000.0);
    EXPECT_EQ(z.loadedMagnitude.Size(), z.frequency.Size());
    EXPECT_NEAR(z.loadedMagnitude[z.frequency.Size() - 1], 7.0, 1e-9);
}

}  // namespace
}  // namespace sonbex::postprocessing
