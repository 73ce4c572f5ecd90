// csd: an impulse response file to a CSD file, run as a user runs it.

#include "CliRunner.h"

#include "Sonbex/Curves/CurveFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace sonbex::curves;

// The names are fixed within gtest's temp folder, so each test overwrites the files of earlier
// ones.
fs::path Temp(const std::string& name) { return fs::path(::testing::TempDir()) / name; }

// A decaying 1 kHz resonance at 48 kHz with a 5 ms window from 200 Hz to 20 kHz.
fs::path WriteImpulse() {
    // 4800 samples at 48 kHz last 100 ms. The envelope exp(−314.159·t) falls by a factor of e
    // every 1/314.159 s ≈ 3.18 ms, about 8.7 dB.
    ImpulseRecord r;
    r.header.settings.SetSampleRate(48000);
    r.header.settings.SetDouble(2560, 0.005);
    r.header.settings.SetDouble(896, 20);
    r.header.settings.SetDouble(904, 20000);
    r.header.settings.SetU32(912, 12);
    r.header.SetTitle("resonance");
    r.samples.Resize(4800);
    for (int i = 0; i < 4800; ++i)
        r.samples[i] = std::exp(-314.159 * i / 48000.0) * std::sin(2 * M_PI * 1000 * i / 48000.0);
    const fs::path p = Temp("resonance.sxp");
    EXPECT_TRUE(SaveWholeFile(p, EncodeSxp(r)));
    return p;
}

// On a read or decode failure the default set is returned, so the callers' size assertions then
// fail.
CsdSet ReadCsd(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(p, bytes));
    CsdSet set;
    EXPECT_EQ(DecodeCsd(bytes, set), DecodeStatus::Ok);
    return set;
}

TEST(CsdVerb, ShrinkingWindowsByDefault) {
    const fs::path in = WriteImpulse(), out = Temp("shrinking.csd");
    // Removes any earlier output, so the checks read this run's file.
    fs::remove(out);
    const CliRun r = RunCli("csd " + in.string() + " -o " + out.string() + " --json -q");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    // 50 slices × 0.06 ms = 3 ms, the 0.003 s parameter checked below.
    EXPECT_EQ(j["curves"], 50);
    EXPECT_NEAR(j["step_ms"].get<double>(), 0.06, 1e-12);
    EXPECT_GE(j["lowest_hz_first"].get<double>(), 200.0);
    const CsdSet set = ReadCsd(out);
    ASSERT_EQ(set.slices.size(), 50u);
    EXPECT_EQ(set.header.title, "resonance");
    ASSERT_TRUE(set.parameter);
    EXPECT_NEAR(*set.parameter, 0.003, 1e-12);
    EXPECT_EQ(CsdLayoutFlag(set), 1);  // slices of decreasing length
    // With shrinking windows, the last slice has fewer frequency points than the first.
    EXPECT_LT(set.slices.back().frequency.Size(), set.slices.front().frequency.Size());
}

TEST(CsdVerb, ConstantWindowsShareTheAxis) {
    const fs::path in = WriteImpulse(), out = Temp("constant.csd");
    const CliRun r =
        RunCli("csd " + in.string() + " --type constant --curves 25 --length-ms 2 -o " + out.string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("25 slices over 2 ms"), std::string::npos) << r.out;
    const CsdSet set = ReadCsd(out);
    ASSERT_EQ(set.slices.size(), 25u);
    // Flag 0 means all slices share one frequency axis. That is why an index found in slice 0 is
    // also used for the last slice.
    EXPECT_EQ(CsdLayoutFlag(set), 0);
    // The resonance decays: the last slice is lower at 1 kHz than the first.
    int i0 = 0;
    // Finds the bin nearest 1 kHz by keeping the smallest distance seen so far.
    for (int i = 0; i < set.slices[0].frequency.Size(); ++i)
        if (std::abs(set.slices[0].frequency[i] - 1000) < std::abs(set.slices[0].frequency[i0] - 1000))
            i0 = i;
    // Over about 2 ms the envelope falls 20·log10(e^(314.159·0.002)) ≈ 5.5 dB, so a drop of more
    // than 4 dB is required.
    EXPECT_LT(set.slices.back().level[i0], set.slices.front().level[i0] - 4.0);
}

TEST(CsdVerb, FailuresSayWhy) {
    const fs::path notSxp = Temp("not.sxp");
    ASSERT_TRUE(SaveWholeFile(notSxp, "hello"));
    CliRun r = RunCli("csd " + notSxp.string() + " -o " + Temp("x.csd").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("not an impulse response file"), std::string::npos) << r.out;
    r = RunCli("csd " + WriteImpulse().string() + " --curves 30 -o " + Temp("x.csd").string());
    // This run must end with status 2, a different code from the status 1 of the failures that
    // give a reason.
    EXPECT_EQ(r.status, 2) << r.out;
    r = RunCli("csd " + WriteImpulse().string() + " --start-hz 5000 --stop-hz 1000 -o " +
               Temp("x.csd").string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("The start frequency must be lower than the stop frequency"), std::string::npos)
        << r.out;
}

}  // namespace
