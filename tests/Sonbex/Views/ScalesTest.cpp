// The scale rules, the frequency axis layout and the readout texts, checked
// without pixels.

#include "Sonbex/Views/CalcScale.h"
#include "Sonbex/Views/GraphReadouts.h"
#include "Sonbex/Views/YFreqGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace sonbex::views {
namespace {

// Checks, without drawing anything, how the graph views place values: the logarithmic frequency
// axis of YFreqGraph with its labels, grid lines and ticks, the fit of YLogScale to a span, the
// CalcScale rules that choose level, amplitude and Nyquist ranges, and the readout strings. Each
// test builds its own inputs and compares the results with literal expectations, so the tests
// share no state. Infinities, NaN and huge values are given to the axis and to the range rules to
// show that the results stay finite.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The loop steps by a factor of 1.07, which gives about 170 frequencies across five decades, and
// checks that rounding to a whole column loses at most one column.
TEST(FreqAxis, FrequencyToColumnAndBackWithinOneUnit) {
    YFreqGraph axis;
    axis.SetRange(1.0, 100000.0, 1000);
    for (double f = 1.0; f <= 100000.0; f *= 1.07) {
        const int x = axis.ToX(f);
        const double back = axis.ToF(x);
        // Comparing exact positions instead of frequencies keeps the tolerance at one column
        // across the whole log range. A fixed tolerance in hertz would be far too loose at 1 Hz
        // and far too tight at 100 kHz.
        EXPECT_LE(std::fabs(axis.ToXExact(back) - axis.ToXExact(f)), 1.0) << f;
    }
    // The two ends of the range map to the first column (0) and the last column (1000).
    EXPECT_EQ(axis.ToX(1.0), 0);
    EXPECT_EQ(axis.ToX(100000.0), 1000);
}

TEST(FreqAxis, NonPositiveFrequenciesNeverReachTheLogarithm) {
    YFreqGraph axis;
    axis.SetRange(20.0, 20000.0, 600);
    // Zero, negatives, NaN, minus infinity and 1e-300 all land on the column of 1e-38, so the axis
    // treats 1e-38 as its smallest frequency.
    for (double f : {0.0, -5.0, kNaN, -kInf, 1e-300}) EXPECT_EQ(axis.ToX(f), axis.ToX(1e-38)) << f;
    // The reverse mapping saturates.
    EXPECT_NEAR(axis.Mapping().ToF(1e12) / 20.0, 1.0686474e13, 1e7);
    // A column far to the left gives 1e-38 times fmin, which is 2e-37 Hz for a 20 Hz start. This
    // is the same floor, relative to fmin, as in the forward mapping.
    EXPECT_NEAR(axis.Mapping().ToF(-1e12) / 20.0, 1e-38, 1e-43);
    // A range that cannot be shown becomes 20 Hz .. 20 kHz.
    axis.SetRange(-1.0, kNaN, 600);
    // Both ends are replaced here, because the minimum is negative and the maximum is NaN.
    EXPECT_EQ(axis.FMin(), 20.0);
    EXPECT_EQ(axis.FMax(), 20000.0);
}

// Measures each label as 7 units per character, so the overlap decisions can be tested without a
// font. For example, "10K" is 21 units wide.
std::vector<std::string> LabelTexts(double fmin, double fmax, int width) {
    YFreqGraph axis;
    axis.SetRange(fmin, fmax, width);
    std::vector<std::string> out;
    for (const AxisLabel& l : axis.Labels([](std::string_view s) { return int(s.size()) * 7; }))
        out.push_back(l.text);
    return out;
}

TEST(FreqAxis, LabelSequences) {
    using V = std::vector<std::string>;
    // The labels step through 2, 5 and 10 in each decade from the start of the range. Thousands
    // take a K suffix, and the top end, 20K, is not among the labels.
    EXPECT_EQ(LabelTexts(20.0, 20000.0, 600), (V{"20", "50", "100", "200", "500", "1K", "2K", "5K", "10K"}));
    // A range that starts below 1 shows decimals, as in "0.5". Here too the top end, 10, gets no
    // label.
    EXPECT_EQ(LabelTexts(0.5, 10.0, 400), (V{"0.5", "1", "2", "5"}));
    // A narrow axis skips the labels that would overlap.
    const V narrow = LabelTexts(20.0, 20000.0, 120);
    EXPECT_LT(narrow.size(), 9u);
    EXPECT_EQ(narrow.front(), "20");
}

TEST(FreqAxis, GridLinesAndTicks) {
    YFreqGraph axis;
    axis.SetRange(20.0, 20000.0, 600);
    // Grid lines start at the first step above the 20 Hz start. They run in steps of 10 up to 100,
    // then in steps of 50, and only the decade line at 100 is solid.
    const auto lines = axis.GridLines();
    ASSERT_GE(lines.size(), 10u);
    const double expect[] = {30, 40, 50, 60, 70, 80, 90, 100, 150, 200};
    for (std::size_t i = 0; i < std::size(expect); ++i) EXPECT_DOUBLE_EQ(lines[i].f, expect[i]) << i;
    EXPECT_TRUE(lines[7].solid);   // 100 Hz
    EXPECT_FALSE(lines[8].solid);  // 150 Hz
    EXPECT_EQ(YFreqGraph::LongTick(9), 6);
    EXPECT_EQ(YFreqGraph::ShortTick(9), 4);
    EXPECT_EQ(YFreqGraph::LongTick(2), 2);
    // The 14-unit margin at the end is the two characters of "Hz" at 7 units each.
    const auto ticks = axis.Ticks(9, [](std::string_view s) { return int(s.size()) * 7; });
    ASSERT_FALSE(ticks.empty());
    EXPECT_DOUBLE_EQ(ticks.front().f, 20.0);
    EXPECT_LT(ticks.back().x, 600 - 14);  // stops before "Hz"
    // A value below 0.1 keeps two decimals, and millions take an M suffix, so 2e6 becomes "2M".
    EXPECT_EQ(FrequencyLabel(0.05), "0.05");
    EXPECT_EQ(FrequencyLabel(2e6), "2M");
}

// The three ranges cover three decades, one decade and five decades. Each must start at column 0
// and end within two columns of the span.
TEST(LogScale, FitsTheSpanFromItsFirstUnit) {
    for (auto [fmin, fmax, span] : {std::tuple{20.0, 20000.0, 500}, {200.0, 2000.0, 300}, {1.0, 1e5, 800}}) {
        YLogScale s;
        s.Fit(fmin, fmax, span);
        EXPECT_EQ(s.ToX(fmin), 0) << fmin;
        EXPECT_GE(s.ToX(fmax), span - 2) << fmin;
        EXPECT_LE(s.ToX(fmax), span + 2) << fmin;
    }
}

// The expected results: 60..95 (35 dB) gets 40 dB in 8 divisions of 5. 80..85 gets 6.4 dB in 8
// divisions of 0.8. 0..9 gets 10 dB in 10 divisions of 1. 0..20 gets 24 dB in 12 divisions of 2.
TEST(CalcScaleRules, LevelSpans) {
    const struct {
        double lo, hi, span;
        int div;
    } cases[] = {{60, 95, 40, 8}, {80, 85, 6.4, 8}, {0, 9, 10, 10}, {0, 20, 24, 12}};
    for (const auto& c : cases) {
        const LevelSpan s = CalcScale::DbSpan(c.lo, c.hi);
        EXPECT_NEAR(s.span, c.span, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_EQ(s.divisions, c.div) << c.lo << ".." << c.hi;
    }
}

TEST(CalcScaleRules, PositiveRangeAndTopOfRange) {
    // The range 3.2..48 widens to 2..100.
    const ValueRange z = CalcScale::PositiveRange(3.2, 48.0);
    EXPECT_NEAR(z.lo, 2.0, 1e-12);
    EXPECT_NEAR(z.hi, 100.0, 1e-9);
    // With a span of 50 and a level of 92.4, the top is 100, which is above 92.4, and the span is
    // cut into 10 divisions of 5.
    const LevelTop t = CalcScale::TopOfRange(50.0, 92.4);
    EXPECT_DOUBLE_EQ(t.top, 100.0);
    EXPECT_EQ(t.divisions, 10);
    EXPECT_DOUBLE_EQ(CalcScale::TopOfRange(80.0, 61.0).top, 80.0);  // 71 -> 75 -> 80 (a multiple of 10)
    // A span of 160 gives 16 divisions of 10.
    EXPECT_EQ(CalcScale::TopOfRange(160.0, 0.0).divisions, 16);
}

TEST(CalcScaleRules, AmplitudeRanges) {
    // The range is padded by one step of 0.005 on each side: -0.3 becomes -0.305 and 0.7 becomes
    // 0.705.
    const ValueRange a = CalcScale::AmplitudeRange(-0.3, 0.7);
    EXPECT_NEAR(a.lo, -0.305, 1e-12);
    EXPECT_NEAR(a.hi, 0.705, 1e-12);
    EXPECT_DOUBLE_EQ(a.step, 0.005);
    // A range with no width becomes ±1e-8 around zero, not around the value 0.25.
    const ValueRange z = CalcScale::AmplitudeRange(0.25, 0.25);
    EXPECT_DOUBLE_EQ(z.lo, -1e-8);
    EXPECT_DOUBLE_EQ(z.hi, 1e-8);
}

TEST(CalcScaleRules, HostileInputsGiveFiniteRanges) {
    for (double v : {kInf, -kInf, kNaN, 1e300, -1e300}) {
        const LevelSpan s = CalcScale::DbSpan(0.0, v);
        EXPECT_TRUE(std::isfinite(s.span) && s.span > 0.0) << v;
        const ValueRange p = CalcScale::PositiveRange(1.0, v);
        EXPECT_TRUE(std::isfinite(p.lo) && std::isfinite(p.hi) && p.hi > p.lo) << v;
        const LevelTop t = CalcScale::TopOfRange(50.0, v);
        EXPECT_TRUE(std::isfinite(t.top)) << v;
        const ValueRange a = CalcScale::AmplitudeRange(-1.0, v);
        EXPECT_TRUE(std::isfinite(a.lo) && std::isfinite(a.hi) && a.hi > a.lo) << v;
        const NyquistScale n = CalcScale::Nyquist(0.0, v, 0.0, 1.0);
        EXPECT_TRUE(std::isfinite(n.span) && n.span > 0.0) << v;
    }
    // LevelViewBottom maps -75 down to -80, and holds both NaN and -500 at -160.
    EXPECT_EQ(CalcScale::LevelViewBottom(kNaN), -160.0);
    EXPECT_EQ(CalcScale::LevelViewBottom(-500.0), -160.0);
    EXPECT_EQ(CalcScale::LevelViewBottom(-75.0), -80.0);
}

// A flat trace still gets a span wider than zero, and TopForData places the value between the
// bottom (top minus span) and the top.
TEST(CalcScaleRules, ConstantTraceIsCentred) {
    for (double v : {5.0, 93.2, -40.0}) {
        const LevelSpan s = CalcScale::DbSpan(v, v);
        const LevelTop t = CalcScale::TopForData(s.span, v, v);
        EXPECT_LE(t.top - s.span, v) << v;
        EXPECT_GE(t.top, v) << v;
    }
}

// Nyquist uses one span for both axes, so the window is square. That window must still cover both
// the real range and the imaginary range, with no more than 8 divisions.
TEST(CalcScaleRules, NyquistScaleNeverClips) {
    const struct {
        double rmin, rmax, imin, imax;
    } cases[] = {
        {6.0, 36.0, -12.0, 12.0}, {5.9, 6.7, -0.3, 0.4}, {0.2, 1.9, -0.9, 0.95}, {3.0, 7.9, -2.4, 2.6}};
    for (const auto& c : cases) {
        const NyquistScale n = CalcScale::Nyquist(c.rmin, c.rmax, c.imin, c.imax);
        EXPECT_LE(n.realStart, c.rmin) << c.rmax;
        EXPECT_GE(n.realStart + n.span, c.rmax) << c.rmax;
        EXPECT_LE(n.imagStart, c.imin) << c.rmax;
        EXPECT_GE(n.imagStart + n.span, c.imax) << c.rmax;
        EXPECT_LE(n.divisions, 8);
    }
}

// The element expectations match a reactance of |Z|·sin(phase). For example, 8 Ω at 30° gives 4 Ω,
// and at 1 kHz that is L = 4/(2π·1000) = 0.6366 mH or C = 1/(2π·1000·4) = 39.789 uF. At 0.1°
// nothing is shown. For group delay in mm, 1 ms at 343.3 gives 343.3 mm.
TEST(Readouts, Texts) {
    const double deg = std::numbers::pi / 180.0;
    const struct {
        std::string got, want;
    } cases[] = {
        {ElementReadout(8.0, 30 * deg, 1000.0), "L: 0.6366 mH"},
        {ElementReadout(8.0, -30 * deg, 1000.0), "C: 39.789 uF"},
        {ElementReadout(8.0, 0.1 * deg, 1000.0), ""},
        {ElementReadout(1000.0, 89 * deg, 10.0), "L: 15.91307 H"},
        {GroupDelayReadout(1e-3, true, 343.3), "GD: 343.3 mm"},
        {GroupDelayReadout(1e-3, false, 343.3), "GD: 1.00 ms"},
        {GroupDelayReadout(2e-6, false, 343.3), "GD: 2.00 us"},
        {GroupDelayReadout(-1e-9, false, 343.3), "GD: 0.00 ms"},
        {GroupDelayReadout(-1e-8, true, 343.3), "GD: 0.0 mm"},
        {MagnitudeReadout(-0.001), "Mag: 0.00 dB"},
        {FrequencyReadout(50.0), "F: 50.00 Hz"},
        {FrequencyReadout(500.0), "F: 500.0 Hz"},
        {FrequencyReadout(5000.0), "F: 5000 Hz"},
        {PhaseReadout(-45.25), "Ph: -45.2 deg"},
        {PhaseReadout(0.05), "Ph: 0.05 deg"},
        {DistortionReadout("THD", 1.5, true), "THD: 1.5000%"},
        {DistortionReadout("H2", -62.34, false), "H2: -62.3 dB"},
        {TimeReadout("t", 0.25), "t: 250.00 ms"},
        {TimeReadout("t", 0.8), "t: 0.80 s"},
        {ImpedanceReadout("2", 7.999), "Z2: 8.00 Ohms"},
        {RealReadout(6.0), "Re: 6.0000"},
        {IndexReadout(3), "Index: 3"},
    };
    // Every string is built while the array is initialised, and this loop only compares them with
    // the expected text.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace sonbex::views
