/*
 * Checks how PairImpedanceCurves joins a free-air and a loaded impedance curve into one
 * ImpedanceSet, and how SameFrequencyAxis decides whether two axes match. Both curves come from
 * one analytic driver model, sampled by Set on a logarithmic axis, so results can be compared with
 * exact values. The loaded curve differs from the free-air one only by 10 g of added moving mass.
 * Matching axes must pass through untouched, differing axes must be resampled onto one log axis
 * covering both, and unusable input must fail without writing the output. The resampled pair is
 * also fed to CalcTS::AnalyseCurve to see that both resonances survive.
 */
#include "Sonbex/PostProcessing/ImpedancePair.h"

#include "Sonbex/Curves/SettingsBlock.h"
#include "Sonbex/PostProcessing/CalcTS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace sonbex::postprocessing {
namespace {

constexpr double kPi = std::numbers::pi;

// Z = Re + j w Le + Bl^2 / (Rms + j w (Mms + added) + K / (j w)) of a driver
// with fs 50 Hz, Qms 5, Qes 0.4, Mms 20 g, Re 6 ohm, Le 0.2 mH.
std::complex<double> Model(double f, double added = 0) {
    const double w0 = 2 * kPi * 50, mms = 0.020, w = 2 * kPi * f;
    // With these constants k = 314.16² × 0.020 ≈ 1974, rms ≈ 1.257 and bl2 ≈ 94.25, so at 50 Hz
    // the mechanical term is rms alone and |Z| peaks near 6 + 94.25 / 1.257 ≈ 81 ohm.
    const double k = w0 * w0 * mms, rms = w0 * mms / 5, bl2 = w0 * mms * 6 / 0.4;
    // The imaginary part w (mms + added) − k / w is the j w M + K / (j w) of the formula above; it
    // is zero where w² = k / (mms + added), so 10 g added moves the resonance to 50 sqrt(20 / 30)
    // ≈ 40.8 Hz.
    return std::complex<double>(6, w * 0.2e-3) + bl2 / std::complex<double>(rms, w * (mms + added) - k / w);
}

// The model from f0 up to f1 at `perOctave` points an octave, starting `offset` points up.
curves::ImpedanceSet Set(double f0, double f1, int perOctave, double offset = 0, double added = 0) {
    std::vector<double> f;
    for (int i = 0;; ++i) {
        const double x = f0 * std::pow(2.0, (i + offset) / perOctave);
        // The 1e-12 slack lets the top end through despite rounding in pow: Set(10, 10, 12) gives
        // exactly one point, and Set(10, 20000, 24) gives 264 points ending near 19.9 kHz.
        if (x > f1 * (1 + 1e-12)) break;
        f.push_back(x);
    }
    curves::ImpedanceSet s;
    const int n = int(f.size());
    s.frequency = YDoubleVec(n);
    s.magnitude = YDoubleVec(n);
    s.phase = YDoubleVec(n);
    for (int i = 0; i < n; ++i) {
        const auto z = Model(f[std::size_t(i)], added);
        s.frequency[i] = f[std::size_t(i)];
        s.magnitude[i] = std::abs(z);
        s.phase[i] = std::arg(z);
    }
    // The loaded arrays get one element each, so neither input carries a loaded curve of full
    // length; the pair's loaded values must come from the second set's own magnitude and phase.
    s.loadedMagnitude = YDoubleVec(1);
    s.loadedPhase = YDoubleVec(1);
    // Stimulus, analysis kind and title are set on each input so the first test can see the pair
    // not inherit them: it expects kNoStimulus, 0xFFFF and the name passed in.
    s.header.settings.SetStimulusId(2001);
    s.header.settings.SetAnalysisKind(1);
    s.header.SetTitle("measured");
    return s;
}

// Copies each YDoubleVec through its Data/Size pointer range into the ImpedanceCurve's three
// members, in frequency, magnitude, phase order, for CalcTS::AnalyseCurve.
ImpedanceCurve Curve(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p) {
    return {
        {f.Data(), f.Data() + f.Size()}, {m.Data(), m.Data() + m.Size()}, {p.Data(), p.Data() + p.Size()}};
}

TEST(ImpedancePairTest, CurvesOnIdenticalAxesPassUnchanged) {
    // Both sets share one axis and differ only in added mass, so loaded values are distinguishable
    // from free-air ones while the axes compare equal.
    const auto freeAir = Set(10, 20000, 24), loaded = Set(10, 20000, 24, 0, 0.010);
    curves::ImpedanceSet out;
    // Starts true so that a call leaving the flag untouched fails the check below.
    bool resampled = true;
    ASSERT_TRUE(PairImpedanceCurves(freeAir, loaded, "Pair", out, &resampled));
    EXPECT_FALSE(resampled);
    ASSERT_EQ(out.frequency.Size(), freeAir.frequency.Size());
    for (int i = 0; i < out.frequency.Size(); ++i) {
        // Exact equality: on a shared axis the values must be copied, not interpolated.
        EXPECT_EQ(out.frequency[i], freeAir.frequency[i]);
        EXPECT_EQ(out.magnitude[i], freeAir.magnitude[i]);
        EXPECT_EQ(out.phase[i], freeAir.phase[i]);
        EXPECT_EQ(out.loadedMagnitude[i], loaded.magnitude[i]);
        EXPECT_EQ(out.loadedPhase[i], loaded.phase[i]);
    }
    EXPECT_TRUE(out.hasLoaded);
    EXPECT_EQ(out.header.title, "Pair");
    EXPECT_EQ(out.header.settings.StimulusId(), curves::kNoStimulus) << "a pair is not a measurement";
    EXPECT_EQ(out.header.settings.AnalysisKind(), 0xFFFF);
    EXPECT_EQ(out.thieleSmall, (std::array<std::uint8_t, curves::kThieleSmallRecordSize>{}));
}

TEST(ImpedancePairTest, CurvesOnDifferentAxesAreResampledOntoOneAxisSpanningBoth) {
    struct Case {
        const char* name;
        double f0, f1;
        int perOctave;
        double offset;
    };
    // The loaded curve on an axis of its own; the free-air one from 10 Hz to 20 kHz at 48 a octave.
    const Case cases[] = {{"narrower and coarser", 15, 10000, 24, 0.3},
                          {"wider and denser", 5, 22000, 64, 0},
                          {"same ends, shifted points", 10, 20000, 48, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto freeAir = Set(10, 20000, 48), loaded = Set(c.f0, c.f1, c.perOctave, c.offset, 0.010);
        curves::ImpedanceSet out;
        // Starts false, the opposite of the expected result, so an untouched flag fails.
        bool resampled = false;
        ASSERT_TRUE(PairImpedanceCurves(freeAir, loaded, "Pair", out, &resampled));
        EXPECT_TRUE(resampled);
        // The output axis must start at the lower of the two first frequencies and step at the
        // denser of the two densities; the wider, denser case thus starts at 5 Hz with 64 points
        // an octave.
        const double lo = std::min(10.0, loaded.frequency[0]);
        const double hi = std::max(20000.0, loaded.frequency[loaded.frequency.Size() - 1]);
        const int n = out.frequency.Size();
        ASSERT_GT(n, 2);
        EXPECT_DOUBLE_EQ(out.frequency[0], lo);
        const int ppo = std::max(48, c.perOctave);
        EXPECT_LE(out.frequency[n - 1], hi * (1 + 1e-9));
        // With 48 an octave and a 20 kHz top, the last point must lie above 20000 / 2^(1/48) ≈
        // 19713 Hz.
        EXPECT_GT(out.frequency[n - 1], hi / std::pow(2.0, 1.0 / ppo)) << "the last step below the top";
        EXPECT_NEAR(std::log2(out.frequency[1] / out.frequency[0]), 1.0 / ppo, 1e-9) << "logarithmic";
        ASSERT_EQ(out.magnitude.Size(), n);
        ASSERT_EQ(out.loadedMagnitude.Size(), n);
        // Inside each curve's own range the resampled values are the model's (within
        // what interpolating between its points allows: 2 % at the peak of a curve of 24
        // points an octave).
        const double loadedTolerance = c.perOctave >= 48 ? 0.005 : 0.02;
        for (int i = 0; i < n; ++i) {
            const double f = out.frequency[i];
            // Only points inside a curve's own range are compared with the model; outside it the
            // test makes no claim about the values.
            if (f >= 10 && f <= 20000) {
                const auto z = Model(f);
                EXPECT_NEAR(out.magnitude[i], std::abs(z), std::abs(z) * 0.005) << f;
                EXPECT_NEAR(out.phase[i], std::arg(z), 0.01) << f;
            }
            if (f >= loaded.frequency[0] && f <= loaded.frequency[loaded.frequency.Size() - 1]) {
                const auto z = Model(f, 0.010);
                EXPECT_NEAR(out.loadedMagnitude[i], std::abs(z), std::abs(z) * loadedTolerance) << f;
                EXPECT_NEAR(out.loadedPhase[i], std::arg(z), 0.01) << f;
            }
        }
        // And the calculation finds the model's resonances on the pair: 50 Hz and
        // 50 sqrt(20 / 30) Hz with 10 g added.
        CurveResults freeResult, loadedResult;
        ASSERT_TRUE(CalcTS::AnalyseCurve(Curve(out.frequency, out.magnitude, out.phase), 6, freeResult));
        ASSERT_TRUE(CalcTS::AnalyseCurve(Curve(out.frequency, out.loadedMagnitude, out.loadedPhase), 6,
                                         loadedResult));
        EXPECT_NEAR(freeResult.fs, 50, 50 * 0.005);
        // The tolerance is 0.5 % of the expected 40.82 Hz, about 0.2 Hz.
        EXPECT_NEAR(loadedResult.fs, 50 * std::sqrt(20.0 / 30.0), 40.8 * 0.005);
    }
}

TEST(ImpedancePairTest, UnusableCurvesAreRefusedAndLeaveTheResultAlone) {
    const auto good = Set(10, 20000, 12);
    auto onePoint = Set(10, 10, 12);
    auto shortPhase = good;
    shortPhase.phase.Resize(good.phase.Size() - 1);
    auto falling = good;
    // Swapping two neighbours makes the axis fall once, which must be refused even though every
    // value is finite.
    std::swap(falling.frequency[3], falling.frequency[4]);
    auto notFinite = good;
    notFinite.magnitude[5] = std::numeric_limits<double>::quiet_NaN();
    const curves::ImpedanceSet empty;
    const std::pair<const char*, const curves::ImpedanceSet*> cases[] = {{"one point", &onePoint},
                                                                         {"unequal lengths", &shortPhase},
                                                                         {"falling axis", &falling},
                                                                         {"NaN magnitude", &notFinite},
                                                                         {"empty", &empty}};
    for (const auto& [name, bad] : cases) {
        // Each defect is tried in both argument positions, as free air and as loaded.
        for (const bool badFirst : {true, false}) {
            curves::ImpedanceSet out;
            // A title set beforehand shows whether a refused call wrote anything into out.
            out.header.SetTitle("before");
            EXPECT_FALSE(PairImpedanceCurves(badFirst ? *bad : good, badFirst ? good : *bad, "Pair", out))
                << name << (badFirst ? " as free air" : " as loaded");
            EXPECT_EQ(out.header.title, "before") << name;
        }
    }
}

TEST(ImpedancePairTest, SameAxisMeansSameLengthAndFrequencies) {
    const auto a = Set(10, 20000, 12);
    auto nearlySame = a, shifted = a, shorter = a;
    // A relative change of 1e-12 must count as the same axis and 1e-6 as different, so the
    // tolerance lies between the two; a length difference alone is enough to differ.
    nearlySame.frequency[7] *= 1 + 1e-12;
    shifted.frequency[7] *= 1 + 1e-6;
    shorter.frequency.Resize(a.frequency.Size() - 1);
    EXPECT_TRUE(SameFrequencyAxis(a.frequency, nearlySame.frequency));
    EXPECT_FALSE(SameFrequencyAxis(a.frequency, shifted.frequency));
    EXPECT_FALSE(SameFrequencyAxis(a.frequency, shorter.frequency));
}

}  // namespace
}  // namespace sonbex::postprocessing
