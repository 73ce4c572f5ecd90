/*
 * Checks three impulse-response tools with values worked out by hand: CalculateTimeWindow, which
 * fills in missing distances, time window and start frequency from those given; ExtendPir, which
 * pads or cuts a response to a duration; and YPIRCleaner::Clean.
 */
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/TimeWindowCalc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonbex::postprocessing {
namespace {

TEST(TimeWindowCalc, OneMetreAndOneMetre) {
    const TimeWindowValues v = CalculateTimeWindow({1.0, 1.0, 0.0, 0.0, 0.0});
    // The expected values satisfy d3² = d1² + (2 d2)² (sqrt 5 ≈ 2.236 m), d3 − d1 = window × 343
    // m/s (1.236 m over 3.6037 ms) and start frequency = 1 / window, 277.49 Hz.
    EXPECT_NEAR(v.d3, 2.2360680, 1e-6);
    EXPECT_NEAR(v.timeWindow * 1000, 3.6037, 5e-5);
    EXPECT_NEAR(v.startFrequency, 277.49, 5e-3);
    EXPECT_NEAR(v.d2, 1.0, 1e-12);
}

TEST(TimeWindowCalc, FromTheOtherEnds) {
    struct Case {
        const char* name;
        TimeWindowValues in;
        double d1, d2, d3, twMs;
    };
    // The same relations backwards: 100 Hz gives 10 ms, so d3 = 1 + 3.43 = 4.43 m and d2 =
    // sqrt(4.43² − 1) / 2 ≈ 2.1578 m; negative entries all come out as zero.
    const Case cases[] = {
        // d2 and d3 give d1 back.
        {"d2 and d3", {0.0, 1.0, 2.2360679775, 0.0, 0.0}, 1.0, 1.0, 2.2360679775, 3.6037},
        // A start frequency of 100 Hz with the microphone at 1 m: 10 ms, d3 = 4.43 m.
        {"start frequency", {1.0, 0.0, 0.0, 0.0, 100.0}, 1.0, 2.1578, 4.43, 10.0},
        {"negative entries", {-1.0, -1.0, -1.0, -1.0, -1.0}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const TimeWindowValues v = CalculateTimeWindow(c.in);
        EXPECT_NEAR(v.d1, c.d1, 1e-4) << c.name;
        EXPECT_NEAR(v.d2, c.d2, 1e-4) << c.name;
        EXPECT_NEAR(v.d3, c.d3, 1e-4) << c.name;
        EXPECT_NEAR(v.timeWindow * 1000, c.twMs, 1e-4) << c.name;
        // A zero window must give a zero start frequency, not a division by zero.
        EXPECT_EQ(v.startFrequency, c.twMs > 0 ? 1000 / (v.timeWindow * 1000) : 0.0) << c.name;
    }
}

TEST(PirExtend, LengthsTable) {
    struct Case {
        int samples;
        double seconds;
        PirExtendStatus status;
        int length;
    };
    // At 48 kHz 0.1 s is 4800 samples: 4096 grows, 4800 stays (also for 0.100004 s, 4800.19
    // samples), 0.05 s cuts to 2400, even 0.00001 s (0.48 of a sample) leaves 2, and zero or
    // negative durations change nothing.
    const Case cases[] = {
        {4096, 0.1, PirExtendStatus::Changed, 4800},      {4800, 0.05, PirExtendStatus::Changed, 2400},
        {4800, 0.1, PirExtendStatus::Unchanged, 4800},    {4800, 0.100004, PirExtendStatus::Unchanged, 4800},
        {4800, 0.00001, PirExtendStatus::Changed, 2},     {4800, 0.0, PirExtendStatus::NotPositive, 4800},
        {4800, -1.0, PirExtendStatus::NotPositive, 4800},
    };
    for (const Case& c : cases) {
        YDoubleVec x(c.samples);
        // Numbering samples from 1 keeps kept data distinct from the 0.25 padding.
        for (int i = 0; i < c.samples; ++i) x[i] = i + 1;
        EXPECT_EQ(ExtendPir(x, c.seconds, 0.25, 48000.0), c.status) << c.samples << " to " << c.seconds;
        ASSERT_EQ(x.Size(), c.length) << c.samples << " to " << c.seconds;
        for (int i = 0; i < c.length; ++i) ASSERT_EQ(x[i], i < c.samples ? i + 1 : 0.25) << i;
    }
}

TEST(YPIRCleaner, LeavesAPureImpulseUnchanged) {
    for (int method : {0, 1}) {
        YDoubleVec x(48000);
        x[100] = 1.0;
        const YDoubleVec before = x;
        EXPECT_TRUE(YPIRCleaner().Clean(x, method, 48000.0));
        for (int i = 0; i < x.Size(); ++i) ASSERT_EQ(x[i], before[i]) << method << " at " << i;
    }
}

TEST(YPIRCleaner, FiltersTheDecayAfterTheFirstStage) {
    // A peak followed by a tail at the Nyquist frequency: method 1 (1 kHz
    // from the peak) leaves the first 48 samples after it alone.
    YDoubleVec x(48000);
    x[0] = 1.0;
    // The tail alternates sign every sample, a tone at the 24 kHz Nyquist frequency.
    for (int i = 1; i < x.Size(); ++i) x[i] = (i % 2 ? 0.1 : -0.1);
    const YDoubleVec before = x;
    ASSERT_TRUE(YPIRCleaner().Clean(x, 0, 48000.0));
    // The first 48 samples, 1 ms at 48 kHz, must come through unchanged; later the tail must fall
    // below 0.01, both near the peak and far from it.
    for (int i = 0; i < 48; ++i) EXPECT_EQ(x[i], before[i]) << i;
    double early = 0, late = 0;
    for (int i = 200; i < 300; ++i) early = std::max(early, std::fabs(x[i]));
    for (int i = 40000; i < 40100; ++i) late = std::max(late, std::fabs(x[i]));
    EXPECT_LT(early, 0.01);
    EXPECT_LT(late, 0.01);
    // An unknown method or a zero rate must be refused.
    EXPECT_FALSE(YPIRCleaner().Clean(x, 2, 48000.0));
    EXPECT_FALSE(YPIRCleaner().Clean(x, 0, 0.0));
}

}  // namespace
}  // namespace sonbex::postprocessing
