// import and export, and ts reading through the importer, run as a user
// runs them.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string Data(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Curves/" + name; }

// Binary mode keeps the CRLF line ends that the starts_with checks compare against.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImportExportVerb : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the process and the test, and is removed before use in case an
        // earlier run left it, so each test starts empty.
        dir_ = fs::temp_directory_path() / ("sonbex-impexpverb-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

// Returns the first number after the label and whitespace, or −1 when the label is absent. The
// label goes into the regex unescaped, so it must hold no regex metacharacters.
double Number(const std::string& out, const std::string& label) {
    const std::regex re(label + R"(\s+([0-9.]+))");
    std::smatch m;
    if (!std::regex_search(out, m, re)) return -1;
    return std::stod(m[1]);
}

TEST_F(ImportExportVerb, RealImpedanceFilesReadThroughImportAndTs) {
    // The environment variable overrides the build's fixture path. The test is skipped when the
    // files are not present.
    const char* where = std::getenv("SONBEX_SHARED_FIXTURES_DIR");  // a tree checked out elsewhere
    const fs::path shared = fs::path(where ? where : SONBEX_SHARED_FIXTURES) / "external";
    const fs::path free = shared / "L16RNX_0g_242_27mV.zma", loaded = shared / "L16RNX_8_017g_242_27mV.zma";
    if (!fs::exists(free) || !fs::exists(loaded)) GTEST_SKIP() << "the shared measurement files are not here";
    for (const fs::path& f : {free, loaded, shared / "L16RNX_16_048g_242_27mV.zma"}) {
        const CliRun run = RunCli("import " + f.string() + " -o " + P(f.stem().string() + ".sxz"));
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("impedance curve: 386 points"), std::string::npos) << run.out;
    }
    // The verb is given the free-air file, the diameter, the added mass and the loaded file. The
    // resonance and peak impedance must fall within the stated tolerances.
    const CliRun ts = RunCli("ts " + free.string() + " --diameter 13 --added-mass 8.017 " + loaded.string());
    ASSERT_EQ(ts.status, 0) << ts.out;
    EXPECT_NEAR(Number(ts.out, "fs"), 45.0, 3.0) << ts.out;
    EXPECT_NEAR(Number(ts.out, "Zmax"), 29.0, 2.0) << ts.out;
    // The imported native file gives the same resonance.
    const CliRun again = RunCli("ts " + P("L16RNX_0g_242_27mV.sxz"));
    ASSERT_EQ(again.status, 0) << again.out;
    // Exact equality: the imported .sxz must give the very same fs as the foreign file.
    EXPECT_EQ(Number(again.out, "fs"), Number(ts.out, "fs"));
}

TEST_F(ImportExportVerb, ImportSavesTheKindTheOutputNames) {
    // Comma decimals, CRLF ends and a header line must all be accepted by the importer.
    std::ofstream(P("decimal.txt"), std::ios::binary)
        << "Freq Ohm deg\r\n10 7,1 25\r\n45 29,5 0\r\n200 8,0 -30\r\n";
    CliRun run = RunCli("import " + P("decimal.txt") + " -o " + P("z.sxz"));
    ASSERT_EQ(run.status, 0) << run.out;
    run = RunCli("curve info " + P("z.sxz"));
    EXPECT_NE(run.out.find("3 points, 10 .. 200 Hz"), std::string::npos) << run.out;
    // The same impedance table cannot become a frequency curve, because the output's extension
    // names the kind.
    run = RunCli("import " + P("decimal.txt") + " -o " + P("f.sxf"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("holds no frequency response"), std::string::npos) << run.out;
    // --as impedance makes the MLSSA file import as an impedance curve.
    run = RunCli("import " + Data("import/mlssa_freq.frq") + " --as impedance -o " + P("m.sxz"));
    ASSERT_EQ(run.status, 0) << run.out;
    // With only two rows, no ASCII filter matches, and no output file is created.
    std::ofstream(P("two.frd"), std::ios::binary) << "20 80 0\n40 81 0\n";
    run = RunCli("import " + P("two.frd") + " -o " + P("t.sxf"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Found no matching import filter for this ascii file"), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(P("t.sxf")));
    // curve info reads a foreign file through the importer.
    run = RunCli("curve info " + Data("import/older_thd.ms"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("THD"), std::string::npos) << run.out;
}

TEST_F(ImportExportVerb, ExportsEveryFormAndReadsItBack) {
    CliRun run = RunCli("export " + Data("impulse.sxp") + " --to wav24 -o " + P("pir.wav"));
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string wave = Slurp(P("pir.wav"));
    ASSERT_GT(wave.size(), 44u);
    std::uint32_t riff = 0;
    // Bytes 4 to 7 of a RIFF file hold its size minus the 8-byte header, read here in host byte
    // order.
    std::memcpy(&riff, wave.data() + 4, 4);
    EXPECT_EQ(riff, wave.size() - 8);
    run = RunCli("export " + Data("impulse.sxp") + " --to impulse-v -o " + P("pir.txt"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("pir.txt")).starts_with("Time[ms]    Level[V]\r\n0.00000000  "));
    // The exported text table must import again as an impulse response.
    run = RunCli("import " + P("pir.txt") + " -o " + P("pir.sxp"));
    ASSERT_EQ(run.status, 0) << run.out;

    // A file with two sets is refused until --set chooses one.
    run = RunCli("export " + Data("tiny_v3.sxf") + " --to frd --phase none -o " + P("fr.txt"));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("holds 2 curve sets: choose one with --set N"), std::string::npos) << run.out;
    run = RunCli("export " + Data("tiny_v3.sxf") + " --set 2 --to frd --phase none -o " + P("fr2.txt"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("fr2.txt")).starts_with("Freq      dB\r\n"));
    run = RunCli("export " + Data("mag_phase_only.sxf") + " --to frd -o " + P("fr.txt"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("fr.txt")).starts_with("Freq      dB         Phase\r\n"));
    // The exported FRD is itself used as input for the further exports.
    run = RunCli("export " + P("fr.txt") + " --to allcols -o " + P("limits.sxl"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("limits.sxl")).starts_with("Freq (Hz)\tMag (dB)\tPhase (deg)"));
    run = RunCli("export " + P("fr.txt") + " --to sweep -o " + P("axis.ssw"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("axis.ssw")).starts_with("Frequency Sweep Table\r\n"));

    // "--what both" writes two files whose names begin with "drv (". The directory is scanned to
    // count them.
    run = RunCli("export " + Data("imp_loaded.sxz") + " --to zma --what both -o " + P("drv.txt"));
    ASSERT_EQ(run.status, 0) << run.out;
    int written = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename().string().starts_with("drv (")) ++written;
    EXPECT_EQ(written, 2);

    run = RunCli("export " + Data("polar.spp") + " --to polar -o " + P("polar.txt"));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(Slurp(P("polar.txt")).ends_with("; EOF\r\n"));
    run = RunCli("import " + P("polar.txt") + " -o " + P("polar.spp"));
    ASSERT_EQ(run.status, 0) << run.out;

    // An impulse response holds no frequency curve, so it cannot be exported as FRD.
    run = RunCli("export " + Data("impulse.sxp") + " --to frd -o " + P("x.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("holds no frequency response"), std::string::npos) << run.out;
}

}  // namespace
