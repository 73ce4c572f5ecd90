// The CSD scale: the rescale table, labels, frequency lines and the level matrix.

#include "Sonbex/Views/CsdScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace sonbex::views {
namespace {

// Copies two parallel vectors into a slice, sizing the frequency and level arrays separately.
curves::CsdSlice Slice(std::vector<double> f, std::vector<double> l) {
    curves::CsdSlice s;
    s.frequency.Resize(static_cast<int>(f.size()));
    s.level.Resize(static_cast<int>(l.size()));
    for (std::size_t i = 0; i < f.size(); ++i) s.frequency[int(i)] = f[i];
    for (std::size_t i = 0; i < l.size(); ++i) s.level[int(i)] = l[i];
    return s;
}

TEST(CsdScaleTest, RescaleTable) {
    struct Case {
        const char* name;
        double lo, hi, range;
        double wantRange, wantTop;
        int wantDivisions;
    };
    // Each case gives a slice's lowest and highest level, the range requested (-1 means
    // automatic), and the expected range, top and divisions. In the automatic case the range is
    // the span 0 - (-42.3) = 42.3. A constant level still gets a nonzero range of 0.01.
    const Case cases[] = {
        {"range 25", -42.3, 0.0, 25, 25, 3, 10},     {"range 80", -42.3, 0.0, 80, 80, 10, 8},
        {"range 160", -42.3, 0.0, 160, 160, 10, 16}, {"range 60", -42.3, -1.0, 60, 60, 5, 12},
        {"range 140", -42.3, 0.0, 140, 140, 10, 14}, {"range 2", -42.3, 0.0, 2, 2, 0.5, 4},
        {"range 10", -42.3, 0.0, 10, 10, 2, 5},      {"range 50", -42.3, 0.0, 50, 50, 5, 10},
        {"automatic", -42.3, 0.0, -1, 42.3, 5, 10},  {"constant level", -7.0, -7.0, -1, 0.01, -6.5, 10},
        {"above 200", -500.0, 0.0, -1, 200, 20, 10},
    };
    for (const Case& c : cases) {
        // A two-point slice, so that lo and hi are exactly the slice's minimum and maximum levels.
        const std::vector<curves::CsdSlice> slices = {Slice({100, 1000}, {c.lo, c.hi})};
        const CsdScale s = CsdRescale(slices, c.range);
        EXPECT_DOUBLE_EQ(s.range, c.wantRange) << c.name;
        EXPECT_NEAR(s.top, c.wantTop, 1e-9) << c.name;
        EXPECT_EQ(s.divisions, c.wantDivisions) << c.name;
    }
    // The example: -42.3 .. 0 dB at 25 dB runs from -22 to 3 dB.
    const CsdScale s = CsdRescale({Slice({100, 1000}, {-42.3, 0.0})}, 25);
    // The bottom is the top minus the range: 3 - 25 = -22 dB.
    EXPECT_DOUBLE_EQ(s.Bottom(), -22.0);
}

TEST(CsdScaleTest, NumberLabelsLoseTrailingZeros) {
    EXPECT_EQ(CsdNumberLabel(3.0, 2), "3");
    EXPECT_EQ(CsdNumberLabel(2.5, 2), "2.5");
    EXPECT_EQ(CsdNumberLabel(0.06, 2), "0.06");
    EXPECT_EQ(CsdNumberLabel(-22.0, 1), "-22");
    // At two decimals, -0.001 rounds to zero and is printed without a sign.
    EXPECT_EQ(CsdNumberLabel(-0.001, 2), "0");
    EXPECT_EQ(CsdNumberLabel(10.0, 2), "10");
}

TEST(CsdScaleTest, FrequencyLinesLabelOneTwoFive) {
    // Lines run from 200 Hz up to, but not including, the 20 kHz upper limit.
    const auto lines = CsdFrequencyLines(200, 20000);
    ASSERT_FALSE(lines.empty());
    EXPECT_DOUBLE_EQ(lines.front().frequency, 200);
    // The last line is 10 kHz, so 20 kHz itself gets no line.
    EXPECT_DOUBLE_EQ(lines.back().frequency, 10000);  // below the highest only
    std::vector<std::string> labels;
    for (const auto& l : lines)
        if (l.labelled) labels.push_back(l.label);
    // Only the 1, 2 and 5 multiples of each decade carry a label; "K" replaces three zeros.
    EXPECT_EQ(labels, (std::vector<std::string>{"200", "500", "1K", "2K", "5K", "10K"}));
    EXPECT_EQ(lines.size(), 8u + 9u + 1u);  // 200..900, 1K..9K, 10K
}

TEST(CsdScaleTest, TimeStepGrowsUntilLabelsFit) {
    // 3 ms on 300 units: 0.01 ms would be 1 unit apart, 0.1 ms 10, 1 ms 100.
    EXPECT_DOUBLE_EQ(CsdTimeStep(300, 0.003, 12, 1000), 1e-3);
    // With 9 as the third argument, the 10-unit spacing of 0.1 ms already fits, so the step stops
    // there.
    EXPECT_DOUBLE_EQ(CsdTimeStep(300, 0.003, 9, 1000), 1e-4);
    EXPECT_DOUBLE_EQ(CsdTimeStep(300, 0.003, 12, 5), 1e-4);  // the limit stops it first
}

TEST(CsdScaleTest, ShorterSlicesLackTheirLowestRows) {
    const std::vector<curves::CsdSlice> slices = {Slice({100, 200, 400}, {-1, -2, -3}),
                                                  Slice({200, 400}, {-50, -5})};
    int nx = 0, ny = 0;
    // -20 is the bottom level. nx comes back as the number of slices and ny as the length of the
    // longest slice.
    const auto m = CsdLevelMatrix(slices, -20, nx, ny);
    ASSERT_EQ(nx, 2);
    ASSERT_EQ(ny, 3);
    // Row 0 is the highest frequency.
    EXPECT_EQ(m[0 + 2 * 0], -3);
    // Slice 0's lowest frequency, 100 Hz at -1 dB, lands in the last row, because rows run from
    // high to low frequency.
    EXPECT_EQ(m[0 + 2 * 2], -1);
    EXPECT_EQ(m[1 + 2 * 0], -5);
    // -50 dB lies below the -20 dB bottom and is clamped to it.
    EXPECT_EQ(m[1 + 2 * 1], -20);  // below the bottom
    // Slice 1 has no 100 Hz point, so that cell is filled with the bottom level.
    EXPECT_EQ(m[1 + 2 * 2], -20);  // missing
}

TEST(CsdScaleTest, LogScaleSpansItsUnits) {
    CsdLogScale s;
    // 200 Hz to 20 kHz is two decades, so spread over 600 units each decade takes about 300 units.
    s.Fit(200, 20000, 600);
    EXPECT_EQ(s.Map(200), 0);
    // The top end may miss 600 by up to 3 units.
    EXPECT_NEAR(s.Map(20000), 600, 3);
    EXPECT_LT(s.Map(1000), s.Map(2000));
    // Equal ratios take equal distances.
    EXPECT_NEAR(s.Map(2000) - s.Map(1000), s.Map(4000) - s.Map(2000), 1);
}

}  // namespace
}  // namespace sonbex::views
