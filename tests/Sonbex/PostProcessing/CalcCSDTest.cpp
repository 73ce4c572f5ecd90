// Cumulative spectral decay against analytic responses: the step arithmetic,
// the shrinking windows, a delta and a decaying resonance.

#include "Sonbex/PostProcessing/CalcCSD.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/SettingsStore.h"
#include "Platform/YRegistry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace sonbex::postprocessing {
namespace {

using curves::CsdSlice;

// Every params object, settings block and expected sample count below uses this rate. For example,
// 0.06 ms is 2.88 samples at 48 kHz.
constexpr double kFs = 48000.0;

// Builds params with a fixed axis of 100 Hz to 20 kHz at 12 points per octave. Tests change only
// the fields they vary. Step() comes out as length / curves.
CsdParams Params(CsdType type, double tw, int curves, double length) {
    CsdParams p;
    p.sampleRate = kFs;
    p.timeWindow = tw;
    p.curves = curves;
    p.length = length;
    p.type = type;
    p.startFrequency = 100.0;
    p.stopFrequency = 20000.0;
    p.pointsPerOctave = 12;
    return p;
}

// Only sample 0 is set, to 1.0, so every later slice that removes the first sample has no energy
// left.
YDoubleVec Delta(int n) {
    YDoubleVec v(n);
    v[0] = 1.0;
    return v;
}

// The step is length / curves, so 0.003 / 50 = 0.06 ms, and SliceWindows returns one window per
// curve. With the constant type, every window keeps the full 5 ms.
TEST(CalcCSDTest, StepIsLengthOverCurves) {
    CsdParams p = Params(CsdType::Constant, 0.005, 50, 0.003);
    EXPECT_NEAR(p.Step(), 0.06e-3, 1e-15);
    const auto windows = CalcCSD::SliceWindows(p);
    ASSERT_EQ(windows.size(), 50u);
    // Slice k has its first k steps removed: round((k * 0.06 ms) * fs) samples.
    for (int k = 0; k < 50; ++k) {
        // For slice 10: 10 * 0.06e-3 * 48000 = 28.8, which rounds to 29 zeroed samples.
        EXPECT_EQ(windows[k].zeroedSamples, static_cast<int>(std::round(k * 0.06e-3 * kFs))) << "slice " << k;
        EXPECT_DOUBLE_EQ(windows[k].timeWindow, 0.005);
    }
}

// The start is lowered to 20 Hz to show that the shrinking type still begins its axis at 200 Hz.
TEST(CalcCSDTest, ShrinkingStartsAtFirstAxisPointAbove200HzAndNeverGrows) {
    CsdParams p = Params(CsdType::Shrinking, 0.005, 50, 0.003);
    p.startFrequency = 20.0;
    std::vector<CsdSlice> slices;
    ASSERT_EQ(CalcCSD::Compute(Delta(4096), p, slices), CalcCSD::Status::Ok);
    ASSERT_EQ(slices.size(), 50u);
    EXPECT_GE(slices[0].frequency[0], 200.0);
    // Dividing by one grid step, 2^(1/12), must fall below 200 Hz. This proves slice 0 starts at
    // the first 12 points-per-octave point at or above 200, not at a later one.
    EXPECT_LT(slices[0].frequency[0] / std::pow(2.0, 1.0 / 12), 200.0);
    const auto windows = CalcCSD::SliceWindows(p);
    for (std::size_t k = 0; k < slices.size(); ++k) {
        EXPECT_EQ(slices[k].frequency.Size(), slices[k].level.Size());
        // Each slice's lowest frequency is at least 1 / its window. A 5 ms window allows 200 Hz,
        // and narrower windows push the start up.
        EXPECT_GE(slices[k].frequency[0], 1.0 / windows[k].timeWindow) << "slice " << k;
        if (k > 0) {
            // Because windows only shrink, a slice's axis can lose points but never gain them.
            EXPECT_LE(slices[k].frequency.Size(), slices[k - 1].frequency.Size()) << "slice " << k;
        }
        // All slices end at the same time.
        EXPECT_NEAR(windows[k].startOffset + windows[k].timeWindow, 0.005, 1e-12);
    }
    // The last window still spans more than a step.
    EXPECT_GE(windows.back().timeWindow, 0.005 / 50);
}

// For both types, the delta's first slice is flat at 0 dB. With 25 curves the step is 0.003 / 25 =
// 0.12 ms. Under the constant type, slice 1 therefore zeroes round(5.76) = 6 samples, removing the
// delta, and the level falls below -300 dB.
TEST(CalcCSDTest, DeltaGivesFlatFirstSliceAndSilenceAfter) {
    for (CsdType type : {CsdType::Constant, CsdType::Shrinking}) {
        CsdParams p = Params(type, 0.005, 25, 0.003);
        std::vector<CsdSlice> slices;
        ASSERT_EQ(CalcCSD::Compute(Delta(2048), p, slices), CalcCSD::Status::Ok);
        for (int i = 0; i < slices[0].level.Size(); ++i)
            EXPECT_NEAR(slices[0].level[i], 0.0, 1e-6) << "type " << int(type) << " point " << i;
        for (std::size_t k = 1; k < slices.size(); ++k)
            for (int i = 0; i < slices[k].level.Size(); ++i)
                ASSERT_LT(slices[k].level[i], -300.0) << "type " << int(type) << " slice " << k;
    }
}

// The impulse is a 1 kHz sine under the envelope exp(-a t), with a = pi * f0 / q, which is about
// 314.16 per second.
TEST(CalcCSDTest, DecayingResonanceFallsAtItsDecayRate) {
    const double f0 = 1000.0, q = 10.0, a = std::numbers::pi * f0 / q;
    YDoubleVec h(8192);
    for (int i = 0; i < h.Size(); ++i) {
        const double t = i / kFs;
        h[i] = std::exp(-a * t) * std::sin(2 * std::numbers::pi * f0 * t);
    }
    // An 80 ms window from 125 Hz at 24 points per octave gives enough resolution near 1 kHz.
    // Taking the slice-to-slice difference cancels the window's own level.
    CsdParams p = Params(CsdType::Constant, 0.08, 50, 0.003);
    p.startFrequency = 125.0;
    p.pointsPerOctave = 24;
    std::vector<CsdSlice> slices;
    ASSERT_EQ(CalcCSD::Compute(h, p, slices), CalcCSD::Status::Ok);
    // i0 becomes the axis point nearest 1 kHz, and it must lie within 1 Hz of it.
    int i0 = 0;
    for (int i = 0; i < slices[0].frequency.Size(); ++i)
        if (std::abs(slices[0].frequency[i] - f0) < std::abs(slices[0].frequency[i0] - f0)) i0 = i;
    ASSERT_NEAR(slices[0].frequency[i0], f0, 1.0);
    for (int k = 0; k < 50; ++k) {
        const double tk = k * p.Step();
        // For slice 49, t = 49 * 0.06 ms = 2.94 ms. The expected difference is -8.686 * 314.16 *
        // 0.00294, about -8.02 dB.
        const double expected = -20.0 / std::log(10.0) * a * tk;  // -8.686 a t dB
        EXPECT_NEAR(slices[k].level[i0] - slices[0].level[i0], expected, 0.5) << "slice " << k;
    }
}

// The single-thread and four-thread results must match exactly, using ASSERT_EQ rather than a
// tolerance.
TEST(CalcCSDTest, ResultDoesNotDependOnThreadCount) {
    YDoubleVec h(4096);
    for (int i = 0; i < h.Size(); ++i) h[i] = std::exp(-i / 300.0) * std::cos(i * 0.37);
    CsdParams p = Params(CsdType::Shrinking, 0.01, 50, 0.005);
    std::vector<CsdSlice> one, many;
    CalcCSD::Options o1;
    o1.threads = 1;
    CalcCSD::Options o4;
    o4.threads = 4;
    int calls = 0, last = 0;
    // Only the four-thread run reports progress, so the 50 calls and a final done value of 50 come
    // from that run alone.
    o4.progress = [&](int done, int total) {
        ++calls;
        last = done;
        EXPECT_EQ(total, 50);
    };
    ASSERT_EQ(CalcCSD::Compute(h, p, one, o1), CalcCSD::Status::Ok);
    ASSERT_EQ(CalcCSD::Compute(h, p, many, o4), CalcCSD::Status::Ok);
    EXPECT_EQ(calls, 50);
    EXPECT_EQ(last, 50);
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        ASSERT_EQ(one[k].level.Size(), many[k].level.Size());
        for (int i = 0; i < one[k].level.Size(); ++i) ASSERT_EQ(one[k].level[i], many[k].level[i]);
    }
}

// The flag is already true before Compute is called. It returns Cancelled, and the pre-sized
// vector keeps its 3 slices instead of taking the 25 requested.
TEST(CalcCSDTest, CancelLeavesSlicesUntouched) {
    std::atomic<bool> cancel{true};
    CalcCSD::Options o;
    o.cancel = &cancel;
    std::vector<CsdSlice> slices(3);
    EXPECT_EQ(CalcCSD::Compute(Delta(1024), Params(CsdType::Constant, 0.005, 25, 0.003), slices, o),
              CalcCSD::Status::Cancelled);
    EXPECT_EQ(slices.size(), 3u);
}

// Three inputs are rejected with BadInput: a zero start frequency, a start equal to the stop, and
// an empty impulse.
TEST(CalcCSDTest, BadInputFails) {
    std::vector<CsdSlice> slices;
    CsdParams p = Params(CsdType::Constant, 0.005, 25, 0.003);
    p.startFrequency = 0.0;
    EXPECT_EQ(CalcCSD::Compute(Delta(1024), p, slices), CalcCSD::Status::BadInput);
    p = Params(CsdType::Constant, 0.005, 25, 0.003);
    p.startFrequency = p.stopFrequency;
    EXPECT_EQ(CalcCSD::Compute(Delta(1024), p, slices), CalcCSD::Status::BadInput);
    EXPECT_EQ(CalcCSD::Compute(YDoubleVec(), Params(CsdType::Constant, 0.005, 25, 0.003), slices),
              CalcCSD::Status::BadInput);
}

// The offset, time window, start and stop go to the offsets that CsdParamsFor reads. Byte 2800 and
// the words at 2008 and 4 are set so that MakeCsdDocument can be seen clearing them.
curves::SettingsBlock Block(double offset, double tw, double start, double stop) {
    curves::SettingsBlock b;
    b.SetSampleRate(kFs);
    b.SetDouble(2576, offset);
    b.SetDouble(2560, tw);
    b.SetDouble(896, start);
    b.SetDouble(904, stop);
    b.SetU32(912, 24);
    b.SetU16(2586, 2);
    b.SetU32(2008, 0x5);  // half window, add delay
    b.SetU32(4, 0x3);
    b.bytes()[2800] = 7;  // in the extension area
    return b;
}

TEST(CalcCSDTest, ParamsAreLimitedToTheImpulse) {
    struct Case {
        const char* name;
        double offset, tw, start, stop, length;
        double wantOffset, wantTw, wantStart, wantStop, wantLength;
    };
    // The impulse passed to CsdParamsFor is 4800 samples, so T = 4800 / 48000 = 0.1 s. In the case
    // with an offset of 0.5, the offset is cut to 0.99 T = 0.099 s, and both the window and the
    // length are cut to the remaining 0.001 s.
    const double T = 4800 / kFs;  // 0.1 s
    const Case cases[] = {
        {"in range", 0.001, 0.005, 200, 20000, 0.003, 0.001, 0.005, 200, 20000, 0.003},
        {"offset beyond 99 %", 0.5, 0.005, 200, 20000, 0.003, 0.99 * T, 0.01 * T, 200, 20000, 0.01 * T},
        {"length beyond window", 0.0, 0.002, 200, 20000, 0.003, 0.0, 0.002, 200, 20000, 0.002},
        {"stop above limit", 0.0, 0.005, 200, 30000, 0.003, 0.0, 0.005, 200, 23950, 0.003},
        {"start above stop", 0.0, 0.005, 25000, 20000, 0.003, 0.0, 0.005, 10000, 20000, 0.003},
        {"start zero", 0.0, 0.005, 0, 20000, 0.003, 0.0, 0.005, 10000, 20000, 0.003},
        {"negative offset", -1.0, 0.005, 200, 20000, 0.003, 0.0, 0.005, 200, 20000, 0.003},
    };
    for (const Case& c : cases) {
        CsdSettings csd;
        csd.length = c.length;
        // CsdParamsFor takes the impulse length in samples. A start above the stop, or a start of
        // zero, is replaced by 10 kHz.
        const auto p = CsdParamsFor(Block(c.offset, c.tw, c.start, c.stop), 4800, csd);
        ASSERT_TRUE(p) << c.name;
        EXPECT_NEAR(p->startOffset, c.wantOffset, 1e-12) << c.name;
        EXPECT_NEAR(p->timeWindow, c.wantTw, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(p->startFrequency, c.wantStart) << c.name;
        EXPECT_DOUBLE_EQ(p->stopFrequency, c.wantStop) << c.name;
        EXPECT_NEAR(p->length, c.wantLength, 1e-12) << c.name;
    }
    // A default-constructed settings block yields no params at all.
    EXPECT_FALSE(CsdParamsFor(curves::SettingsBlock{}, 4800, CsdSettings{}));
}

// MakeCsdDocument copies the title, makes one slice per curve (25 here), and stores the length in
// parameter. The default length of 0.003 shows up there, because csd.length is not set. In the
// settings block, it clears byte 2800 and the word at 4, writes 3 at 2568, and turns 0x5 at 2008
// into 0x1.
TEST(CalcCSDTest, DocumentCarriesTheComputationsSettings) {
    curves::ImpulseRecord impulse;
    impulse.header.settings = Block(0.0, 0.005, 200, 20000);
    impulse.header.SetTitle("woofer");
    impulse.samples = Delta(4800);
    CsdSettings csd;
    csd.type = CsdType::Constant;
    csd.curves = 25;
    std::string error;
    const auto set = MakeCsdDocument(impulse, csd, &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->header.title, "woofer");
    EXPECT_EQ(set->slices.size(), 25u);
    ASSERT_TRUE(set->parameter);
    EXPECT_DOUBLE_EQ(*set->parameter, 0.003);
    const auto& s = set->header.settings;
    EXPECT_EQ(s.bytes()[2800], 0);
    EXPECT_EQ(s.U16(2568), 3);
    EXPECT_EQ(s.U32(2008), 0x1u);  // half window kept, add delay cleared
    EXPECT_EQ(s.U32(4), 0u);
    // A constant window gives every slice the whole axis.
    for (const auto& slice : set->slices) EXPECT_EQ(slice.frequency.Size(), set->slices[0].frequency.Size());
}

TEST(CalcCSDTest, StoredSettingsAreClampedToWhatTheDialogOffers) {
    // The process id keeps the file name apart from other runs, and removing the file first makes
    // sure nothing stored earlier is read back.
    const auto file = std::filesystem::path(::testing::TempDir()) /
                      ("csd_settings-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file);
    platform::RecordingPrompt prompt;
    platform::SettingsStore store(prompt);
    ASSERT_TRUE(store.Open(file));
    struct Case {
        int curves;
        double ms;
        int wantCurves;
        double wantLength;
    };
    // The curve count snaps to the values the dialog offers: 10 becomes 25, 60 becomes 50, 300
    // becomes 200 and 1000 becomes 400. The length is stored in ms and loaded in seconds. Zero or
    // negative falls back to 3 ms, and 1e300 ms just becomes 1e297 s, with no upper limit.
    const Case cases[] = {{50, 3.0, 50, 0.003}, {10, 5.0, 25, 0.005},     {1000, -1.0, 400, 0.003},
                          {60, 0.0, 50, 0.003}, {300, 1e300, 200, 1e297}, {400, 10.0, 400, 0.01}};
    for (const Case& c : cases) {
        {
            // The inner block ends reg's lifetime before CsdSettings::Load reads the same store.
            platform::YRegistry reg(store);
            ASSERT_TRUE(reg.Open(platform::SettingsSection("CSD"), true));
            reg.WriteInt("CSD Type", 1);
            reg.WriteInt("Number of curves", c.curves);
            reg.WriteDouble("CSD Length", c.ms);
        }
        const CsdSettings s = CsdSettings::Load(store);
        EXPECT_EQ(s.type, CsdType::Constant);
        EXPECT_EQ(s.curves, c.wantCurves) << c.curves;
        EXPECT_DOUBLE_EQ(s.length, c.wantLength) << c.ms;
    }
    // The type is not set here, so `back` having Shrinking shows it is the default and that Save
    // overwrote the stored 1, which loads as Constant.
    CsdSettings saved;
    saved.curves = 100;
    saved.length = 0.007;
    ASSERT_TRUE(saved.Save(store));
    const CsdSettings back = CsdSettings::Load(store);
    EXPECT_EQ(back.curves, 100);
    EXPECT_DOUBLE_EQ(back.length, 0.007);
    EXPECT_EQ(back.type, CsdType::Shrinking);
}

}  // namespace
}  // namespace sonbex::postprocessing
