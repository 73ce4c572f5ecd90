// measure and fft, run as a user runs them, on the simulated card.

#include "CliRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
    const fs::path d = fs::temp_directory_path() / ("sonbex-measureverb-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// Runs "curve info --json" on a written file and parses what it prints. The third argument to
// parse turns exceptions off there, so bad output gives a discarded value rather than throwing at
// parse time. A nonzero exit is reported through the EXPECT together with the program's output.
nlohmann::json Info(const fs::path& file) {
    const CliRun run = RunCli("curve info --json " + file.string());
    EXPECT_EQ(run.status, 0) << run.out;
    return nlohmann::json::parse(run.out, nullptr, false);
}

// With no type given, measure must print its noise and DC-offset step and write a single set. That
// set takes its title from --title and lists Magnitude as its first curve.
TEST(MeasureVerb, DefaultRunMeasuresTheSimulatedWooferIntoAFrequencyCurve) {
    const fs::path out = TempDir() / "fr.sxf";
    const CliRun run = RunCli("measure --title Woofer -o " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Measuring noise and DC offset..."), std::string::npos);
    const auto j = Info(out);
    ASSERT_EQ(j["sets"].size(), 1u);
    EXPECT_EQ(j["sets"][0]["title"], "Woofer");
    EXPECT_EQ(j["sets"][0]["curves"][0], "Magnitude");
}

// Writes one impulse file, then runs fft on it once for each --start form: plain modes, manual
// with a value, and manual with the add-delay flag. Every form must succeed and yield exactly one
// set. Each output is named after its mode, so no run overwrites another.
TEST(MeasureVerb, ImpulseThenFftInEveryStartMode) {
    const fs::path dir = TempDir(), ir = dir / "ir.sxp";
    ASSERT_EQ(RunCli("measure -o " + ir.string()).status, 0);
    for (const char* start : {"normal", "delay-free", "auto", "manual:2", "manual:2,add-delay"}) {
        const fs::path out = dir / (std::string("fft-") + start + ".sxf");
        const CliRun run =
            RunCli("fft " + ir.string() + " --start " + start + " --time-window 20 -o " + out.string());
        ASSERT_EQ(run.status, 0) << start << run.out;
        const auto j = Info(out);
        EXPECT_EQ(j["sets"].size(), 1u) << start;
    }
    // An unknown start mode and a start frequency above the stop frequency must both end with
    // status 1. Both runs name the same x.sxf output.
    EXPECT_EQ(RunCli("fft " + ir.string() + " --start sideways -o " + (dir / "x.sxf").string()).status, 1);
    EXPECT_EQ(
        RunCli("fft " + ir.string() + " --start-freq 5000 --stop-freq 100 -o " + (dir / "x.sxf").string())
            .status,
        1);
}

// Without --answer, a ts-mass run stops at the mass prompt with status 1, names the --answer ok
// option, and writes no file. The same command given --answer ok must complete and write the file.
TEST(MeasureVerb, TsRunAsksForTheMassAndTakesTheAnswer) {
    const fs::path out = TempDir() / "ts.sxz";
    const CliRun unanswered = RunCli("measure --type ts-mass -o " + out.string());
    EXPECT_EQ(unanswered.status, 1);
    EXPECT_NE(unanswered.out.find("Put the mass on the cone !"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.out.find("--answer ok"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));
    const CliRun answered = RunCli("measure --type ts-mass --answer ok -o " + out.string());
    ASSERT_EQ(answered.status, 0) << answered.out;
    EXPECT_TRUE(fs::exists(out));
}

TEST(MeasureVerb, WrongOutputOrOptionSaysWhy) {
    const fs::path dir = TempDir();
    const CliRun kind = RunCli("measure --type impedance -o " + (dir / "z.sxf").string());
    EXPECT_EQ(kind.status, 1);
    EXPECT_NE(kind.out.find(".sxz"), std::string::npos) << kind.out;
    const CliRun set = RunCli("measure --set nonsense=1 -o " + (dir / "a.sxf").string());
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.out.find("nonsense"), std::string::npos);
    const CliRun dut = RunCli("measure --dut horn -o " + (dir / "a.sxf").string());
    EXPECT_EQ(dut.status, 1);
    EXPECT_NE(dut.out.find("closed-box"), std::string::npos);
    // A compensation asked for with a microphone file that cannot be read
    // is refused, not silently left out.
    const CliRun mic = RunCli("measure --set mic_flags=1 --set mic_file=" + (dir / "no-such.txt").string() +
                              " -o " + (dir / "m.sxf").string());
    // The refusal must come before anything is written, hence the check that m.sxf does not exist.
    EXPECT_EQ(mic.status, 1) << mic.out;
    EXPECT_NE(mic.out.find("cannot read the microphone file"), std::string::npos) << mic.out;
    EXPECT_FALSE(fs::exists(dir / "m.sxf"));
}

}  // namespace
