/*
 * Checks the quick FFT path from a stored impulse. FftSettingsOf turns the impulse's settings
 * block into PirSettings, clamping each value to what the impulse allows.
 * CalcFFT::ComputeAndDeliver then computes the spectrum and hands exactly one result to the sink.
 * It also writes what Auto found back into the caller's copy of the block, and that copy becomes
 * the result's settings. Delayed builds an impulse whose settings are deliberately out of range,
 * so that each clamp shows up in the expectations.
 */
#include "Sonbex/PostProcessing/CalcFFT.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonbex::postprocessing {
namespace {

// Builds a 4800-sample impulse, which is 0.1 s at the 48 kHz rate written at offset 24. Only
// sample `at` is set, to 1.0, so the peak sits `at` samples late. The title gives the sink entry a
// known name to check.
curves::ImpulseRecord Delayed(int at) {
    curves::ImpulseRecord r;
    r.samples = YDoubleVec(4800);
    r.samples[at] = 1.0;
    curves::SettingsBlock& b = r.header.settings;
    b.SetDouble(24, 48000);
    b.SetDouble(896, 0.0);      // a start frequency of 0: made positive
    b.SetDouble(904, 30000.0);  // above 0.49896 fs: made 23950
    b.SetU32(912, 12);
    b.SetU32(600, 0x3);         // table and linear flags: not used
    b.SetDouble(2560, 5.0);     // longer than the impulse: cut to it
    b.SetU16(2568, 2);          // Auto
    b.SetU32(2008, 0x4 | 0x1);  // add delay (Auto clears it), half window
    b.SetU16(2584, std::uint16_t(std::int16_t(-1)));
    b.SetU16(2586, 9);  // no such window: 0
    r.header.SetTitle("Tweeter");
    return r;
}

TEST(CalcFFT, QuickFftUsesTheImpulsesClampedSettingsAndStoresWhatAutoFound) {
    curves::ImpulseRecord pir = Delayed(100);
    const PirSettings s = FftSettingsOf(pir.header.settings, pir.samples.Size());
    EXPECT_GT(s.startHz, 0.0);
    EXPECT_EQ(s.stopHz, 23950.0);
    EXPECT_EQ(s.windowType, 0);
    // The 5 s time window is cut to the impulse length: 4800 / 48000 = 0.1 s.
    EXPECT_NEAR(s.timeWindow, 0.1, 1e-12);
    EXPECT_FALSE(s.linearAxis);
    shell::CollectingResultSink sink;
    curves::SettingsBlock block = pir.header.settings;
    CalcFFT calc;
    ASSERT_TRUE(calc.ComputeAndDeliver(pir, s, block, sink, 0));
    const auto entries = sink.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].delivery.title, "Tweeter");
    EXPECT_EQ(entries[0].route.action, shell::RouteAction::NewWindow);
    const auto* r = dynamic_cast<const curves::FrequencyResult*>(entries[0].delivery.data.get());
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->acquired.IsZero());
    EXPECT_EQ(r->minPhase.Size(), r->frequency.Size());
    EXPECT_EQ(r->minGroupDelay.Size(), r->frequency.Size());
    // A delayed unit sample has a flat magnitude, so every point is 0 dB to within 0.01.
    for (int i = 0; i < r->magnitude.Size(); ++i) EXPECT_NEAR(r->magnitude[i], 0.0, 0.01);
    // Auto: 100 - round(4.8) samples; add delay cleared; the generator's axis flags cleared.
    EXPECT_NEAR(block.Double(2576), 95 / 48000.0, 1e-12);
    EXPECT_EQ(block.U32(2008) & 0x4, 0u);
    EXPECT_EQ(block.U32(600) & 0x3, 0u);
    // The delivered result carries the very block that ComputeAndDeliver updated.
    EXPECT_EQ(r->settings, block);
}

// With the rate at offset 24 set to 0, ComputeAndDeliver returns false and the sink stays empty.
TEST(CalcFFT, AnImpulseWithoutARateGivesNothing) {
    curves::ImpulseRecord pir = Delayed(10);
    pir.header.settings.SetDouble(24, 0.0);
    curves::SettingsBlock block = pir.header.settings;
    shell::CollectingResultSink sink;
    CalcFFT calc;
    EXPECT_FALSE(calc.ComputeAndDeliver(pir, FftSettingsOf(block, pir.samples.Size()), block, sink, 0));
    EXPECT_TRUE(sink.Entries().empty());
}

}  // namespace
}  // namespace sonbex::postprocessing
